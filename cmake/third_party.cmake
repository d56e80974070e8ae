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

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/debian_source.cmake)
endif()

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
