# libFuzzer targets, built with clang, AddressSanitizer and UBSan:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZELVANTO_FUZZ=ON
# scripts/fuzz.sh does this and runs every target for a bounded time.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZELVANTO_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()

# The core is instrumented for coverage as well as for the sanitizers, so
# the fuzzer is guided by our parsing and copying code. Qt itself (built
# with gcc) is not instrumented: its decoders are exercised, but only their
# allocations are checked.
set(ZELVANTO_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined -g)
foreach(layer zelvanto_base zelvanto_picture zelvanto_board zelvanto_position zelvanto_diagram zelvanto_options
        zelvanto_pipeline zelvanto_render_options zelvanto_serve_query)
  target_compile_options(${layer} PRIVATE ${ZELVANTO_FUZZ_FLAGS})
endforeach()

add_library(zelvanto_fuzz_support STATIC fuzz/FuzzSupport.cpp)
target_compile_options(zelvanto_fuzz_support PRIVATE ${ZELVANTO_FUZZ_FLAGS})
target_link_libraries(zelvanto_fuzz_support PUBLIC zelvanto_core)

set(ZELVANTO_FUZZ_TARGETS fuzz_position fuzz_compose fuzz_catalog fuzz_sfen fuzz_bod fuzz_kif fuzz_csa fuzz_ki2
    fuzz_ki2_record fuzz_jkf fuzz_picture fuzz_font fuzz_serve_query)
foreach(name ${ZELVANTO_FUZZ_TARGETS})
  add_executable(${name} fuzz/${name}.cpp)
  target_compile_options(${name} PRIVATE ${ZELVANTO_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE zelvanto_fuzz_support)
  if(name STREQUAL "fuzz_serve_query")
    target_link_libraries(${name} PRIVATE zelvanto_serve_query)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
add_custom_target(fuzz_all DEPENDS ${ZELVANTO_FUZZ_TARGETS})
