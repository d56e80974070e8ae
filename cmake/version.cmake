# The project's one version number lives in the public header, where hosts see it; CMake, the
# version resources and klavctl take it from there.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/klav.h klav_version_lines
     REGEX "^#define KLAV_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
foreach(part MAJOR MINOR PATCH STRING)
  string(REGEX MATCH "KLAV_VERSION_${part} \"?([0-9.]+)\"?" found "${klav_version_lines}")
  if(NOT found)
    message(FATAL_ERROR "include/klav.h defines no KLAV_VERSION_${part}")
  endif()
  set(klav_version_${part} ${CMAKE_MATCH_1})
endforeach()
set(KLAV_VERSION ${klav_version_MAJOR}.${klav_version_MINOR}.${klav_version_PATCH})
if(NOT KLAV_VERSION STREQUAL klav_version_STRING)
  message(FATAL_ERROR "KLAV_VERSION_STRING ${klav_version_STRING} is not ${KLAV_VERSION}")
endif()

# A version resource for a Windows binary, so that its file properties show the version:
# klav_version_resource(TARGET "description").
function(klav_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(file_type VFT_APP)
    set(file_name ${target}.exe)
  else()
    set(file_type VFT_DLL)
    set(file_name ${target}.dll)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/version/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
