#!/usr/bin/env bash
# Writes the release zips dist/klav-VERSION-win32.zip and dist/klav-VERSION-win64.zip from the
# windows and windows64 presets. A preset that is already built is reused as it stands; otherwise
# only the shipped targets are built.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^#define KLAV_VERSION_STRING "\(.*\)"$/\1/p' exports/klav.h)
[ -n "$version" ] || { echo "package: no KLAV_VERSION_STRING in exports/klav.h" >&2; exit 1; }
jobs=${KLAV_JOBS:-$(nproc)}
mkdir -p dist

# preset, the zip's name suffix, llvm-dlltool's machine
for target in "windows win32 i386" "windows64 win64 i386:x86-64"; do
  read -r preset suffix machine <<<"$target"
  build=build/$preset
  [ -f "$build/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target klav klav_sim klavctl >/dev/null

  name=klav-$version-$suffix
  stage=build/package/$name
  rm -rf "$stage"
  mkdir -p "$stage"
  cp "$build/klav.dll" "$build/klav_sim.dll" "$build/klavctl.exe" "$build/libklav.dll.a" "$stage/"
  cp exports/klav.h exports/klav.def README.md LICENSE "$stage/"
  # The licence of the font klavctl carries for its show command.
  cp "$build/LICENSE-DejaVu.txt" "$stage/"
  # The README's links lead into docs/.
  cp -r docs "$stage/"
  # The MSVC import library, from the export list alone.
  llvm-dlltool -m "$machine" -d exports/klav.def -D klav.dll -l "$stage/klav.lib"

  zip_file=$PWD/dist/$name.zip
  rm -f "$zip_file"
  (cd build/package && zip -q -r -X "$zip_file" "$name")
  echo "package: dist/$name.zip"
done
