# cmake -DFROM=res -DTO=<program folder> [-DFONT=<font file>] -P CopyMissing.cmake
# Lays the bundled board.png, board-flipped.png, pieces.map and image/ beside
# the program, and FONT as fonts/<its name> when one is given, but only where
# a file is missing: a board, map or pictures the user put there are never
# replaced by a rebuild. Delete a file to get the bundled one back.
foreach(file board.png board-flipped.png pieces.map)
  if(NOT EXISTS "${TO}/${file}")
    file(COPY "${FROM}/${file}" DESTINATION "${TO}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${TO}/image")
file(GLOB pictures RELATIVE "${FROM}/image" "${FROM}/image/*")
foreach(picture IN LISTS pictures)
  if(NOT EXISTS "${TO}/image/${picture}")
    file(COPY "${FROM}/image/${picture}" DESTINATION "${TO}/image")
  endif()
endforeach()
if(FONT AND NOT EXISTS "${TO}/fonts/misaki_gothic.ttf")
  file(COPY "${FONT}" DESTINATION "${TO}/fonts")
endif()
