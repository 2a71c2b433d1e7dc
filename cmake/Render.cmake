# zelvanto-render: the headless diagram maker. It links the core only, so it
# runs on a machine without a display; it lands in the same self-contained
# folder as the GUI and uses the board and pieces bundled there.
add_executable(zelvanto-render
  app/RenderMain.cpp
  diagram/Scale.cpp
)
find_package(Threads REQUIRED)
target_link_libraries(zelvanto-render PRIVATE zelvanto_core Threads::Threads)
add_dependencies(zelvanto-render bundled_set)

# The example position, so that a first run on a server has something to draw.
add_custom_command(
  OUTPUT ${ZELVANTO_OUT_DIR}/examples/hirate.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVANTO_OUT_DIR}/examples
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/res/examples/hirate.txt
          ${ZELVANTO_OUT_DIR}/examples/hirate.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/res/examples/hirate.txt
  COMMENT "Copying the example position beside the executable")
add_custom_target(render_examples ALL DEPENDS ${ZELVANTO_OUT_DIR}/examples/hirate.txt)
add_dependencies(zelvanto-render render_examples)
