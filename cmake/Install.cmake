# cmake --install BUILD [--prefix P]: a desktop installation.
#
#   P/lib/zelvanto/      the program folder, kept together as the build lays it
#                        out: zelvanto, zelvanto-render, board.png,
#                        board-flipped.png, pieces.map, image/, examples/. The programs find
#                        their files beside themselves and write their
#                        diagrams there, so this folder must stay writable
#                        by its user.
#   P/bin/               relative links to the two programs (the programs
#                        resolve links to find their folder)
#   P/share/applications, P/share/metainfo, P/share/icons/hicolor
#                        the menu entry, its AppStream metadata and the icon
#
# The default prefix is the user's own ~/.local: a system-wide folder such as
# /usr/local is not writable by the users who would make diagrams there.

# --- the default prefix -------------------------------------------------------
# Decided once per build folder, so a prefix the user gives later is kept. A
# build folder configured before there were install rules holds CMake's own
# default, /usr/local, which nobody chose: it is treated as unset as well.
if(NOT DEFINED CACHE{ZELVANTO_INSTALL_PREFIX_DECIDED})
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT
     OR (EXISTS "${CMAKE_BINARY_DIR}/CMakeCache.txt" AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
    if("$ENV{HOME}" STREQUAL "")
      message(STATUS "No HOME: installing under ${CMAKE_INSTALL_PREFIX} unless told otherwise")
    else()
      set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH
          "Where cmake --install puts Zelvanto (default: the user's ~/.local)" FORCE)
    endif()
  endif()
  set(ZELVANTO_INSTALL_PREFIX_DECIDED ON CACHE INTERNAL "")
endif()

# One application id names the menu entry, the metadata and the icon.
set(ZELVANTO_APP_ID org.zelvanto.zelvanto)
# The program folder, relative to the prefix.
set(ZELVANTO_INSTALL_APPDIR lib/zelvanto)

# --- the program folder -------------------------------------------------------
install(TARGETS zelvanto zelvanto-render zelvanto-serve RUNTIME DESTINATION ${ZELVANTO_INSTALL_APPDIR})
# Qt's project setup would have the programs look for libraries in their own
# folder first; that folder is writable by its user, and nothing of ours is a
# shared library, so they look only where the system does.
set_target_properties(zelvanto zelvanto-render zelvanto-serve PROPERTIES INSTALL_RPATH "")

# The bundled files beside the programs, one line each: a path that is the
# same under res/ and under the program folder; a folder stands for every
# file in it. Installing again never replaces a file the user changed (their
# own board or pictures): see cmake/InstallFunctions.cmake. A file the build
# makes rather than takes from res/ is one install(FILES ... DESTINATION
# ${ZELVANTO_INSTALL_APPDIR}) line below this list instead.
set(ZELVANTO_BUNDLED
  board.png
  board-flipped.png
  pieces.map
  image
  sets
  examples/hirate.txt
)
# The sheets' fonts come from the system's font packages, not from res/: an
# entry PATH=SOURCE each.
foreach(font IN LISTS ZELVANTO_FONTS)
  list(APPEND ZELVANTO_BUNDLED "fonts/${font}")
endforeach()
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallFunctions.cmake\")
  zelvanto_install_bundled(\"${PROJECT_SOURCE_DIR}/res\"
    \"\${CMAKE_INSTALL_PREFIX}/${ZELVANTO_INSTALL_APPDIR}\" \"${ZELVANTO_BUNDLED}\")
")

# --- bin/ ---------------------------------------------------------------------
# Relative links, made here and installed as links, so they hold for any
# prefix and any DESTDIR.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
foreach(program zelvanto zelvanto-render zelvanto-serve)
  file(CREATE_LINK ../${ZELVANTO_INSTALL_APPDIR}/${program}
       ${CMAKE_BINARY_DIR}/install-links/${program} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/install-links/${program} DESTINATION bin)
endforeach()

# --- the menu entry, its metadata and the icon ---------------------------------
# A desktop launcher need not have ~/.local/bin on its PATH, so the entry
# starts the program by its absolute path: the prefix given to cmake --install,
# which may differ from the one configured here.
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallFunctions.cmake\")
  zelvanto_install_desktop_entry(\"${PROJECT_SOURCE_DIR}/res/desktop/${ZELVANTO_APP_ID}.desktop.in\"
    \"\${CMAKE_INSTALL_PREFIX}/share/applications\"
    \"\${CMAKE_INSTALL_PREFIX}/${ZELVANTO_INSTALL_APPDIR}/zelvanto\")
")
# The metadata's release is the project's version, written in once.
configure_file(${PROJECT_SOURCE_DIR}/res/desktop/${ZELVANTO_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${ZELVANTO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${ZELVANTO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 32 48)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/icon${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${ZELVANTO_APP_ID}.png)
endforeach()

# --- the server's systemd unit ------------------------------------------------
# Installed as a template to copy into /etc/systemd/system, not enabled: a
# desktop installation must not start a network service. Its ExecStart names
# the installed server, under the prefix given to cmake --install; a unit
# with DynamicUser cannot start a program from a private home folder, so
# README.md shows a /usr/local installation for it.
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallFunctions.cmake\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/ServiceUnit.cmake\")
  set(unit \"\${CMAKE_INSTALL_PREFIX}/share/zelvanto/zelvanto-serve.service\")
  zelvanto_service_unit(\"${PROJECT_SOURCE_DIR}/res/systemd/zelvanto-serve.service.in\"
    \"\${CMAKE_INSTALL_PREFIX}/${ZELVANTO_INSTALL_APPDIR}/zelvanto-serve\" \"\${unit}\" text)
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/zelvanto\")
  zelvanto_install_text(\"\${unit}\" \"\${text}\")
")
