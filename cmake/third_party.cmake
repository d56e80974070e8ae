# The distribution's libraries for everything around the library (klavctl, the simulated panel,
# tests). A native build finds each header-only library through its CMake package or its
# pkg-config file; a cache variable names its folder where neither is there (Debian's
# /usr/include is the default). The header-only ones serve the Windows build too: a cross build
# sees only the headers staged here, never the host's whole /usr/include.
set(KLAV_STAGED_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
find_package(PkgConfig QUIET)

# target: the interface library to make; variable: the cache variable naming the folder that
# holds `header`; package, package_target and pc_module: how the library describes itself.
function(klav_header_only target variable header package package_target pc_module)
  set(found "")
  if(NOT ${variable} AND NOT CMAKE_CROSSCOMPILING)
    set(candidates "")
    find_package(${package} CONFIG QUIET)
    if(TARGET ${package_target})
      # Only the headers: the library stays header-only whatever else its package offers.
      get_target_property(dirs ${package_target} INTERFACE_INCLUDE_DIRECTORIES)
      list(APPEND candidates ${dirs})
    endif()
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(${target}_pc QUIET ${pc_module})
      foreach(dir IN LISTS ${target}_pc_INCLUDE_DIRS)
        # A pkg-config file may name the library's own folder rather than its parent.
        get_filename_component(parent ${dir} DIRECTORY)
        list(APPEND candidates ${dir} ${parent})
      endforeach()
    endif()
    foreach(dir IN LISTS candidates)
      if(EXISTS ${dir}/${header})
        set(found ${dir})
        break()
      endif()
    endforeach()
  endif()
  if(NOT found)
    set(found /usr/include)
  endif()
  set(${variable} ${found} CACHE PATH "Folder holding ${header}")
  if(NOT EXISTS ${${variable}}/${header})
    message(FATAL_ERROR "${${variable}}/${header} is missing: run scripts/setup.sh, or set "
      "${variable} to the folder holding ${header}")
  endif()
  add_library(${target} INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    string(REGEX REPLACE "/.*" "" top ${header})
    file(MAKE_DIRECTORY ${KLAV_STAGED_INCLUDE})
    file(CREATE_LINK ${${variable}}/${top} ${KLAV_STAGED_INCLUDE}/${top} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${KLAV_STAGED_INCLUDE})
  else()
    target_include_directories(${target} SYSTEM INTERFACE ${${variable}})
  endif()
endfunction()

# stb (libstb-dev): #include <stb/stb_image.h>; one source file defines each implementation.
klav_header_only(klav_stb KLAV_STB_INCLUDE_DIR stb/stb_image.h stb stb::stb stb)
# CLI11 (libcli11-dev): #include <CLI/CLI.hpp>
klav_header_only(klav_cli11 KLAV_CLI11_INCLUDE_DIR CLI/CLI.hpp CLI11 CLI11::CLI11 CLI11)
# nlohmann/json (nlohmann-json3-dev): #include <nlohmann/json.hpp>
klav_header_only(klav_json KLAV_JSON_INCLUDE_DIR nlohmann/json.hpp nlohmann_json
  nlohmann_json::nlohmann_json nlohmann_json)
# toml++ (libtomlplusplus-dev): #include <toml++/toml.h>
klav_header_only(klav_toml KLAV_TOML_INCLUDE_DIR toml++/toml.h tomlplusplus
  tomlplusplus::tomlplusplus tomlplusplus)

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

include(${CMAKE_CURRENT_LIST_DIR}/debian_source.cmake)

# FreeType, the rasteriser of a user's font file: libfreetype-dev natively; for Windows, static,
# built from Debian's source package over the zlib above (its own copy of zlib would clash with
# it) and with no other optional codec (no bzip2, PNG-coloured or WOFF2 fonts), so klavctl.exe
# carries no DLL.
add_library(klav_freetype INTERFACE)
if(WIN32)
  klav_debian_source_library(klav_freetype_static freetype libfreetype.a include/freetype2
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON
    -DFT_DISABLE_BROTLI=ON)
  # Its gzip reader calls zlib, which must follow it on the link line.
  set_property(TARGET klav_freetype_static APPEND PROPERTY INTERFACE_LINK_LIBRARIES klav_zlib)
  target_link_libraries(klav_freetype INTERFACE klav_freetype_static)
else()
  find_package(Freetype REQUIRED)
  target_link_libraries(klav_freetype INTERFACE Freetype::Freetype)
endif()

# The decoders of animated GIFs and WebPs: Debian's giflib and libwebp natively (media/); for
# Windows, where the imaging component decodes still pictures, the same two built static from
# their Debian sources, so that an animation's frames, delays and bounds are one road everywhere.
if(WIN32)
  klav_debian_source_library(klav_giflib giflib libgif.a include)
  klav_debian_source_library(klav_webp_animation libwebp "libwebpdemux.a;libwebp.a" include
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF
    -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=OFF)
endif()

# libdeflate (libdeflate-dev natively): the PNG encoder's deflate, smaller at its top level and
# faster than zlib's. The Windows builds compile Debian's own source of it into a static library,
# so no DLL comes along.
add_library(klav_deflate INTERFACE)
if(WIN32)
  klav_debian_source_library(klav_libdeflate libdeflate libdeflate.a include)
  target_link_libraries(klav_deflate INTERFACE klav_libdeflate)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KLAV_LIBDEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
  target_link_libraries(klav_deflate INTERFACE PkgConfig::KLAV_LIBDEFLATE)
endif()
