# The systemd unit of zelvanto-serve, its ExecStart naming the program where
# it was installed.
#
# zelvanto_service_unit(TEMPLATE PROGRAM UNIT OUT_VAR): the text of TEMPLATE
# with @ZELVANTO_SERVE_EXEC@ the absolute path PROGRAM, quoted as a unit file
# reads an argument, and @ZELVANTO_UNIT_SOURCE@ the path UNIT the unit is
# installed as.
#
# Run as a script, it writes one:
#   cmake -DTEMPLATE=T -DPROGRAM=P -DOUT=FILE -P ServiceUnit.cmake
function(zelvanto_service_unit template program unit out_var)
  get_filename_component(program "${program}" ABSOLUTE)
  if(program MATCHES "[\r\n]")
    message(FATAL_ERROR "A unit cannot start a program whose path holds a line break: ${program}")
  endif()
  # One double-quoted word, in which a backslash and a quote are escaped,
  # % (a specifier) is doubled and $ (a variable) too.
  set(exec "${program}")
  foreach(special "\\" "\"")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
  endforeach()
  string(REPLACE "%" "%%" exec "${exec}")
  string(REPLACE "$" "$$" exec "${exec}")
  set(ZELVANTO_SERVE_EXEC "\"${exec}\"")
  set(ZELVANTO_UNIT_SOURCE "${unit}")
  file(READ "${template}" text)
  string(CONFIGURE "${text}" text @ONLY)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED OUT)
  zelvanto_service_unit("${TEMPLATE}" "${PROGRAM}" "${OUT}" text)
  file(WRITE "${OUT}" "${text}")
endif()
