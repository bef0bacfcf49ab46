# Each folder of the program is a library that may use only the folders below
# it. Its sources see the source tree through a folder of links that holds its
# own folder and those it may use, so an include in the wrong direction does
# not compile. The view is a usage requirement: whatever links the library sees
# what the library sees, which is all below it.
#
#   sorvani_layer(<target> <folder it may include from> ...)
function(sorvani_layer target)
  set(view ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${view})
  foreach(folder ${ARGN})
    if(NOT IS_SYMLINK ${view}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${view})
endfunction()
