# The version resource both Windows binaries carry (Explorer's properties page
# shows it), made from project()'s version. Each binary's .rc defines its own
# texts and includes the generated VersionInfo.rc; scripts/dist.sh reads the
# version for the zip's name from the same generated file.
#
#   sorvani_version_resource(<target> <rc file>)
set(SORVANI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(SORVANI_VERSION_${part} 0)
  else()
    set(SORVANI_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionInfo.rc.in ${SORVANI_GENERATED_DIR}/VersionInfo.rc @ONLY)

function(sorvani_version_resource target rc)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${SORVANI_GENERATED_DIR})
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
    ${SORVANI_GENERATED_DIR}/VersionInfo.rc)
endfunction()
