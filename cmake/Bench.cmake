# Benchmarks: programs that print figures, not tests. Built when
# ZELVANTO_BENCH is on (./run-tests turns it on); run them by hand (see
# bench/README.md).
set(ZELVANTO_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)

add_executable(bench_compose ${PROJECT_SOURCE_DIR}/bench/bench_compose.cpp)
target_link_libraries(bench_compose PRIVATE zelvanto_core)
target_compile_definitions(bench_compose PRIVATE ZELVANTO_BENCH_APP_DIR="${ZELVANTO_OUT_DIR}/")
set_target_properties(bench_compose PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})
add_dependencies(bench_compose bundled_set render_examples)

# Makes the 2,000-picture folder bench/startup.sh starts the program on.
add_executable(bench_make_pictures ${PROJECT_SOURCE_DIR}/bench/bench_make_pictures.cpp)
target_link_libraries(bench_make_pictures PRIVATE Qt6::Gui)
set_target_properties(bench_make_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})

# Draws the reference piece sets bench/sets.sh measures the renderer on
# (run through bench/make-sets.sh).
add_executable(bench_make_sets ${PROJECT_SOURCE_DIR}/bench/bench_make_sets.cpp)
target_link_libraries(bench_make_sets PRIVATE Qt6::Gui)
set_target_properties(bench_make_sets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})

# What the PNG encoder's filter and compressor choices buy, on any pictures:
# zlib against libdeflate at several levels, with and without filtering.
find_package(ZLIB REQUIRED)
add_executable(bench_deflate ${PROJECT_SOURCE_DIR}/bench/bench_deflate.cpp)
target_link_libraries(bench_deflate PRIVATE Qt6::Gui ZLIB::ZLIB PkgConfig::LIBDEFLATE)
set_target_properties(bench_deflate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})

# Hostile pictures: what each costs to decode alone, in a diagram and in the
# catalogue. It makes its pictures with the tests' own generator, so it is
# built only with the tests.
if(BUILD_TESTING)
  add_executable(bench_hostile ${PROJECT_SOURCE_DIR}/bench/bench_hostile.cpp)
  target_link_libraries(bench_hostile PRIVATE zelvanto_core zelvanto_test_support)
  set_target_properties(bench_hostile PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})
endif()

# What reading hostile texts costs in memory and time: ReadInputFile in a
# process of its own per text, and the renderer on some of them.
add_executable(bench_read_text ${PROJECT_SOURCE_DIR}/bench/bench_read_text.cpp)
target_link_libraries(bench_read_text PRIVATE zelvanto_core)
target_compile_definitions(bench_read_text PRIVATE ZELVANTO_BENCH_APP_DIR="${ZELVANTO_OUT_DIR}/")
set_target_properties(bench_read_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})
add_dependencies(bench_read_text zelvanto-render bundled_set)

# What EncodePng costs and how close it comes to optipng, on any pictures,
# enlarged as --scale enlarges them.
add_executable(bench_encode ${PROJECT_SOURCE_DIR}/bench/bench_encode.cpp)
target_link_libraries(bench_encode PRIVATE zelvanto_core)
set_target_properties(bench_encode PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})

# How soon the export window shows its preview (bench_export.cpp).
add_executable(bench_export ${PROJECT_SOURCE_DIR}/bench/bench_export.cpp)
target_link_libraries(bench_export PRIVATE zelvanto_ui)
target_compile_definitions(bench_export PRIVATE ZELVANTO_BENCH_APP_DIR="${ZELVANTO_OUT_DIR}/"
                                               ZELVANTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(bench_export PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVANTO_BENCH_DIR})
add_dependencies(bench_export bundled_set)
