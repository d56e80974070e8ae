#!/usr/bin/env bash
# Writes the Python package's wheels into dist/: one for Linux x86-64 from the linux preset, one
# each for win32 and win_amd64 from the windows and windows64 presets, each carrying the panel,
# simulated and media libraries of its build, stripped as the zips' are. A preset that is already
# configured is reused; only the three libraries are built.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KLAV_JOBS:-$(nproc)}
mkdir -p dist

# The first of the places a build may put a library.
built() {
  local build=$1 name=$2 place
  for place in "$build/$name" "$build/media/$name"; do
    [ -f "$place" ] && { echo "$place"; return; }
  done
  echo "package_wheels: $build holds no $name" >&2
  exit 1
}

# preset, the wheel's platform tag, the strip tool, the three libraries' file names
for target in "linux linux_x86_64 strip libklav.so libklav_sim.so libklav_media.so" \
              "windows win32 i686-w64-mingw32-strip klav.dll klav_sim.dll klav_media.dll" \
              "windows64 win_amd64 x86_64-w64-mingw32-strip klav.dll klav_sim.dll klav_media.dll"; do
  read -r preset platform strip panel sim media <<<"$target"
  build=build/$preset
  [ -f "$build/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target klav klav_sim klav_media >/dev/null
  stage=build/package/wheel-$platform
  rm -rf "$stage"
  mkdir -p "$stage"
  for library in "$panel" "$sim" "$media"; do
    cp -L "$(built "$build" "$library")" "$stage/$library"
    "$strip" --strip-unneeded "$stage/$library"
  done
  /usr/bin/python3 scripts/python_wheel.py dist "$platform" "$stage/$panel" "$stage/$sim" \
    "$stage/$media"
done
