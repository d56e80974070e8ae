#!/usr/bin/env bash
# Writes the release zips dist/klav-VERSION-win32.zip and dist/klav-VERSION-win64.zip from the
# windows and windows64 presets, with their binaries stripped, and beside each a -debug.zip that
# holds the binaries' debug information (each stripped binary names its file by a debug link).
# A preset that is already built is reused as it stands; otherwise only the shipped targets are
# built.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^#define KLAV_VERSION_STRING "\(.*\)"$/\1/p' include/klav.h)
[ -n "$version" ] || { echo "package: no KLAV_VERSION_STRING in include/klav.h" >&2; exit 1; }
jobs=${KLAV_JOBS:-$(nproc)}
mkdir -p dist

# What each zip holds; tests/check_package.sh names the same files.
# The binaries, stripped, their debug information in the -debug.zip.
binaries=(klav.dll klav_sim.dll klav_media.dll klavctl.exe)
# The build's mingw-w64 import libraries, the licences of the fonts, the editor and the web
# server klavctl carries, and those of the libraries built in from Debian's sources.
build_files=(libklav.dll.a libklav_sim.dll.a libklav_media.dll.a LICENSE-DejaVu.txt
  LICENSE-CodeMirror.txt LICENSE-cpp-httplib.txt LICENSE-freetype.txt LICENSE-giflib.txt
  LICENSE-libwebp.txt LICENSE-libdeflate.txt)
# DLLs whose MSVC import library (DLL.lib) is made from the export list alone.
msvc_imports=(klav klav_sim)
# Files of the sources, at the zip folder's top.
source_files=(include/klav.h exports/klav.def include/klav_media.h media/klav_media.def README.md
  LICENSE)
# Folders of the sources, whole: the README's links lead into docs/.
source_folders=(docs)

# The CMake package, under the folder as find_package looks for it.
cmake_package=lib/cmake/klav

# preset, the zip's name suffix, llvm-dlltool's machine, the toolchain's prefix, pointer bytes
for target in "windows win32 i386 i686-w64-mingw32 4" \
              "windows64 win64 i386:x86-64 x86_64-w64-mingw32 8"; do
  read -r preset suffix machine toolchain pointer <<<"$target"
  build=build/$preset
  [ -f "$build/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target klav klav_sim klav_media klavctl >/dev/null

  name=klav-$version-$suffix
  stage=build/package/$name
  debug_stage=build/package/$name-debug
  rm -rf "$stage" "$debug_stage"
  mkdir -p "$stage" "$debug_stage"
  for binary in "${binaries[@]}"; do
    debug=$debug_stage/$binary.debug
    "$toolchain-objcopy" --only-keep-debug "$build/$binary" "$debug"
    "$toolchain-objcopy" --strip-all --add-gnu-debuglink="$debug" "$build/$binary" "$stage/$binary"
  done
  for file in "${build_files[@]}"; do cp "$build/$file" "$stage/"; done
  for file in "${source_files[@]}"; do cp "$file" "$stage/"; done
  for source in "${source_folders[@]}"; do cp -r "$source" "$stage/"; done
  for dll in "${msvc_imports[@]}"; do
    llvm-dlltool -m "$machine" -d exports/klav.def -D "$dll.dll" -l "$stage/$dll.lib"
  done
  llvm-dlltool -m "$machine" -d media/klav_media.def -D klav_media.dll -l "$stage/klav_media.lib"
  cmake -DVERSION="$version" -DPOINTER_SIZE="$pointer" -DSOURCE="$PWD" \
    -DOUT="$stage/$cmake_package" -P cmake/windows_package.cmake

  for folder in "$name" "$name-debug"; do
    zip_file=$PWD/dist/$folder.zip
    rm -f "$zip_file"
    (cd build/package && zip -q -r -X "$zip_file" "$folder")
    echo "package: dist/$folder.zip"
  done
done

# The Python package's wheels, beside the zips.
bash scripts/package_wheels.sh
