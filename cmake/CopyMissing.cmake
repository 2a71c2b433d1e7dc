# cmake -DFROM=res -DTO=<program folder> -P CopyMissing.cmake
# Lays the bundled board.png and image/ beside the program, but only where a
# file is missing: a board or pictures the user put there are never replaced
# by a rebuild. Delete a file to get the bundled one back.
if(NOT EXISTS "${TO}/board.png")
  file(COPY "${FROM}/board.png" DESTINATION "${TO}")
endif()
file(MAKE_DIRECTORY "${TO}/image")
file(GLOB pictures RELATIVE "${FROM}/image" "${FROM}/image/*")
foreach(picture IN LISTS pictures)
  if(NOT EXISTS "${TO}/image/${picture}")
    file(COPY "${FROM}/image/${picture}" DESTINATION "${TO}/image")
  endif()
endforeach()
