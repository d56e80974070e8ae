# Debian's packaged libraries for everything around the library (klavctl, the simulated panel,
# tests). The header-only ones serve the Windows build too: a cross build sees only the headers
# staged here, never the host's whole /usr/include.
set(KLAV_STAGED_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)

function(klav_header_only target source_dir staged_name)
  if(NOT IS_DIRECTORY ${source_dir})
    message(FATAL_ERROR "${source_dir} is missing: run scripts/setup.sh")
  endif()
  add_library(${target} INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    file(MAKE_DIRECTORY ${KLAV_STAGED_INCLUDE})
    file(CREATE_LINK ${source_dir} ${KLAV_STAGED_INCLUDE}/${staged_name} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${KLAV_STAGED_INCLUDE})
  else()
    get_filename_component(parent ${source_dir} DIRECTORY)
    target_include_directories(${target} SYSTEM INTERFACE ${parent})
  endif()
endfunction()

# stb (libstb-dev): #include <stb/stb_image.h>; one source file defines each implementation.
klav_header_only(klav_stb /usr/include/stb stb)
# CLI11 (libcli11-dev): #include <CLI/CLI.hpp>
klav_header_only(klav_cli11 /usr/include/CLI CLI)
# nlohmann/json (nlohmann-json3-dev): #include <nlohmann/json.hpp>
klav_header_only(klav_json /usr/include/nlohmann nlohmann)
# toml++ (libtomlplusplus-dev): #include <toml++/toml.h>
klav_header_only(klav_toml /usr/include/toml++ toml++)

# zlib: zlib1g-dev natively, libz-mingw-w64-dev for Windows (found through the toolchain's root).
find_package(ZLIB REQUIRED)
add_library(klav_zlib INTERFACE)
if(WIN32)
  # Static, so klavctl.exe and klav_sim.dll carry no zlib DLL.
  find_library(KLAV_ZLIB_STATIC NAMES libz.a REQUIRED)
  target_link_libraries(klav_zlib INTERFACE ${KLAV_ZLIB_STATIC})
  target_include_directories(klav_zlib SYSTEM INTERFACE ${ZLIB_INCLUDE_DIRS})
else()
  target_link_libraries(klav_zlib INTERFACE ZLIB::ZLIB)
endif()

# libdeflate (libdeflate-dev natively): the PNG encoder's deflate, smaller at its top level and
# faster than zlib's. The Windows builds compile Debian's own source of it into a static library,
# so no DLL comes along.
add_library(klav_deflate INTERFACE)
if(CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/debian_source.cmake)
  klav_debian_source(libdeflate libdeflate_dir)
  file(GLOB libdeflate_sources ${libdeflate_dir}/lib/*.c ${libdeflate_dir}/lib/x86/*.c)
  add_library(klav_libdeflate STATIC ${libdeflate_sources})
  target_include_directories(klav_libdeflate SYSTEM PUBLIC ${libdeflate_dir})
  # Its own Makefile's language level; its sources' warnings are not ours to fix.
  target_compile_options(klav_libdeflate PRIVATE -std=c99 -w)
  target_link_libraries(klav_deflate INTERFACE klav_libdeflate)
  # Its licence (Debian's copyright file) ships beside the DLLs that carry it.
  configure_file(${libdeflate_dir}/debian/copyright ${CMAKE_BINARY_DIR}/LICENSE-libdeflate.txt
                 COPYONLY)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KLAV_LIBDEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
  target_link_libraries(klav_deflate INTERFACE PkgConfig::KLAV_LIBDEFLATE)
endif()
