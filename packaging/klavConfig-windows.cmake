# The CMake package of a Windows release folder: find_package(klav) with the unzipped folder on
# CMAKE_PREFIX_PATH gives klav::klav, klav::klav_sim and klav::klav_media, as an install does
# on Linux. Each is its DLL with the import library of the host's toolchain: MSVC's .lib,
# mingw-w64's .dll.a. The folder holds the headers and the DLLs at its top.
get_filename_component(_klav_folder "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
foreach(_klav_library klav klav_sim klav_media)
  if(NOT TARGET klav::${_klav_library})
    if(MSVC)
      set(_klav_import "${_klav_folder}/${_klav_library}.lib")
    else()
      set(_klav_import "${_klav_folder}/lib${_klav_library}.dll.a")
    endif()
    add_library(klav::${_klav_library} SHARED IMPORTED)
    set_target_properties(klav::${_klav_library} PROPERTIES
      IMPORTED_LOCATION "${_klav_folder}/${_klav_library}.dll"
      IMPORTED_IMPLIB "${_klav_import}"
      INTERFACE_INCLUDE_DIRECTORIES "${_klav_folder}")
  endif()
endforeach()
unset(_klav_import)
unset(_klav_library)
unset(_klav_folder)
