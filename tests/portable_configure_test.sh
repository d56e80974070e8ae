#!/usr/bin/env bash
# The packagers' build configured on a distribution that keeps its libraries elsewhere: each
# header-only library, the font and its licence come from a prefix of their own, described by a
# CMake package (CLI11, nlohmann/json, toml++) or a pkg-config file (stb), or named by a cache
# variable (the font), and none of Debian's paths is taken.
# Usage: portable_configure_test.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/script_kit.sh"
source_dir=$1
prefix=$work/prefix

# The real headers, reached through the prefix.
mkdir -p "$prefix/include" "$prefix/share/pkgconfig" "$prefix/fonts"
for folder in stb CLI nlohmann toml++; do ln -s "/usr/include/$folder" "$prefix/include/$folder"; done
package() {  # NAME TARGET: a CMake package whose target holds the prefix's headers
  mkdir -p "$prefix/lib/cmake/$1"
  cat >"$prefix/lib/cmake/$1/$1Config.cmake" <<CONFIG
add_library($2 INTERFACE IMPORTED)
set_target_properties($2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$prefix/include")
CONFIG
}
package CLI11 CLI11::CLI11
package nlohmann_json nlohmann_json::nlohmann_json
package tomlplusplus tomlplusplus::tomlplusplus
cat >"$prefix/share/pkgconfig/stb.pc" <<PC
includedir=$prefix/include/stb
Name: stb
Description: the prefix's stb
Version: 0.0
Cflags: -I\${includedir}
PC
cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf \
  "$prefix/fonts/"
echo "the font's licence" >"$prefix/fonts/COPYING"

build=$work/build
log=$work/configure.log
check "the build configures from the prefix" \
  'PKG_CONFIG_PATH=$prefix/share/pkgconfig cmake -S "$source_dir" --preset release -B "$build" \
     -DCMAKE_PREFIX_PATH="$prefix" -DKLAV_FONT_DIR="$prefix/fonts" \
     -DKLAV_FONT_LICENSE="$prefix/fonts/COPYING" >"$log" 2>&1 || { cat "$log"; false; }'
cache=$build/CMakeCache.txt
for variable in KLAV_STB_INCLUDE_DIR KLAV_CLI11_INCLUDE_DIR KLAV_JSON_INCLUDE_DIR \
  KLAV_TOML_INCLUDE_DIR; do
  check "$variable is the prefix's" 'grep -qx "$variable:PATH=$prefix/include" "$cache"'
done
check "the fonts are those named" 'grep -qx "KLAV_FONT_DIR:PATH=$prefix/fonts" "$cache"'
check "the licence shipped is the font's" \
  'grep -qx "the font'"'"'s licence" "$build/LICENSE-DejaVu.txt"'
check "the packagers' build keeps warnings apart from errors" \
  '! grep -q "^CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON" "$cache"'

[ "$failures" -eq 0 ] && echo "portable_configure: every check passed"
exit "$failures"
