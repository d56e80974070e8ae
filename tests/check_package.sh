#!/usr/bin/env bash
# Opens a release zip and checks that every file is there, each binary and import library is
# built for the zip's machine, the header and export list are the sources', and every import
# library names exactly the exports of the export list. The binaries are stripped, and the
# -debug.zip beside the zip holds their debug information, each file the one its binary's debug
# link names, with the checksum the link records.
# Usage: check_package.sh ZIP win32|win64
set -uo pipefail
zip_file=$1 kind=$2
root=$(cd "$(dirname "$0")/.." && pwd)
case $kind in
  win32) arch=i386 imp_prefix=__imp__ objcopy=i686-w64-mingw32-objcopy toolchain=mingw-i686
         preset=windows wine=wine-run.sh ;;
  win64) arch=x86_64 imp_prefix=__imp_ objcopy=x86_64-w64-mingw32-objcopy toolchain=mingw-x86_64
         preset=windows64 wine=wine64-run.sh ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
export_count=49
fail() { echo "FAILED: $zip_file: $1"; failures=$((failures + 1)); }

if ! unzip -q "$zip_file" -d "$work"; then
  echo "FAILED: cannot open $zip_file"
  exit 1
fi
folder=$work/$(basename "$zip_file" .zip)
# What the zip holds, as scripts/package.sh puts it there.
binaries=(klav.dll klav_sim.dll klav_media.dll klavctl.exe)
import_libraries=(libklav.dll.a klav.lib libklav_sim.dll.a klav_sim.lib)
media_import_libraries=(libklav_media.dll.a klav_media.lib)
other_files=(klav.h klav.def klav_media.h klav_media.def README.md LICENSE
  LICENSE-DejaVu.txt LICENSE-CodeMirror.txt LICENSE-cpp-httplib.txt LICENSE-freetype.txt
  LICENSE-giflib.txt LICENSE-libwebp.txt LICENSE-libdeflate.txt
  lib/cmake/klav/klavConfig.cmake lib/cmake/klav/klavConfigVersion.cmake)
# Folders of the sources, whole.
source_folders=(docs)
expected_files=$( (printf '%s\n' "${binaries[@]}" "${import_libraries[@]}" \
                     "${media_import_libraries[@]}" "${other_files[@]}"
                   cd "$root" && find "${source_folders[@]}" -type f) | sort | tr '\n' ' ')
actual_files=$(cd "$work" && find . -type f | sed "s|^\./$(basename "$folder")/||" | sort | tr '\n' ' ')
[ "$actual_files" = "$expected_files" ] || fail "holds [$actual_files], not [$expected_files]"

# Every binary, and every member of every import library, is for the zip's machine.
for file in "${binaries[@]}" "${import_libraries[@]}" "${media_import_libraries[@]}"; do
  [ -f "$folder/$file" ] || continue
  archs=$(llvm-objdump -f "$folder/$file" | sed -n 's/^architecture: //p' | sort -u | tr '\n' ' ')
  [ "$archs" = "$arch " ] || fail "$file is built for [$archs], not $arch"
done

for source in include/klav.h exports/klav.def include/klav_media.h media/klav_media.def; do
  file=${source##*/}
  cmp -s "$folder/$file" "$root/$source" || fail "$file differs from $source"
done

exports=$(awk '
  { sub(/;.*/, "") }
  /^[ \t]*EXPORTS/ { on = 1; next }
  on && match($0, /[A-Za-z_][A-Za-z0-9_]*/) { print substr($0, RSTART, RLENGTH) }
' "$root/exports/klav.def" | sort)
[ "$(wc -l <<<"$exports")" -eq "$export_count" ] || fail "the export list names $(wc -l <<<"$exports") exports, not $export_count"
for lib in "${import_libraries[@]}"; do
  [ -f "$folder/$lib" ] || continue
  named=$(llvm-nm "$folder/$lib" 2>/dev/null | awk -v p="$imp_prefix" '
    index($NF, p) == 1 { print substr($NF, length(p) + 1) }' | sort -u)
  if [ "$named" != "$exports" ]; then
    fail "$lib does not name exactly the exports of klav.def (< expected, > named):"
    diff <(echo "$exports") <(echo "$named") | grep '^[<>]'
  fi
done
# Each import of an MSVC import library is an import from its own DLL.
for lib in klav.lib klav_sim.lib; do
  [ -f "$folder/$lib" ] || continue
  dll=${lib%.lib}.dll
  from_dll=$(llvm-readobj --coff-imports "$folder/$lib" 2>/dev/null | grep -c "^File: $dll\$")
  [ "$from_dll" -eq "$export_count" ] || fail "$lib has $from_dll imports from $dll, not $export_count"
done

# The media library's import libraries name exactly its own export list, from klav_media.dll.
media_exports=$(awk '
  { sub(/;.*/, "") }
  /^[ \t]*EXPORTS/ { on = 1; next }
  on && match($0, /[A-Za-z_][A-Za-z0-9_]*/) { print substr($0, RSTART, RLENGTH) }
' "$root/media/klav_media.def" | sort)
for lib in "${media_import_libraries[@]}"; do
  [ -f "$folder/$lib" ] || continue
  named=$(llvm-nm "$folder/$lib" 2>/dev/null | awk -v p="$imp_prefix" '
    index($NF, p) == 1 { print substr($NF, length(p) + 1) }' | sort -u)
  [ "$named" = "$media_exports" ] || fail "$lib does not name exactly the exports of klav_media.def"
done
if [ -f "$folder/klav_media.lib" ]; then
  from_dll=$(llvm-readobj --coff-imports "$folder/klav_media.lib" 2>/dev/null | grep -c '^File: klav_media.dll$')
  [ "$from_dll" -eq "$(wc -l <<<"$media_exports")" ] || fail "klav_media.lib has $from_dll imports from klav_media.dll"
fi

# Stripped binaries, and their debug information beside them.
debug_zip=${zip_file%.zip}-debug.zip
debug_folder=$work/debug/$(basename "$debug_zip" .zip)
if ! unzip -q "$debug_zip" -d "$work/debug"; then
  fail "cannot open $debug_zip"
else
  expected_debug=$(printf '%s.debug\n' "${binaries[@]}" | sort | tr '\n' ' ')
  actual_debug=$(cd "$debug_folder" 2>/dev/null && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
  [ "$actual_debug" = "$expected_debug" ] || fail "$debug_zip holds [$actual_debug], not [$expected_debug]"
fi
for file in "${binaries[@]}"; do
  binary=$folder/$file debug=$debug_folder/$file.debug
  [ -f "$binary" ] || continue
  sections=$(llvm-objdump -h "$binary" | awk '{ print $2 }')
  grep -q '^\.debug_' <<<"$sections" && fail "$file carries debug sections"
  [ -n "$(llvm-nm "$binary" 2>/dev/null)" ] && fail "$file carries a symbol table"
  [ -f "$debug" ] || continue
  grep -q '^\.debug_info$' <<< "$(llvm-objdump -h "$debug" | awk '{ print $2 }')" ||
    fail "$file.debug holds no debug information"
  # The debug link: the file's name, padding to 4 bytes, the CRC-32 of the file.
  link=$(python3 - "$binary" "$debug" "$objcopy" <<'PY'
import sys, zlib, subprocess, tempfile, os
binary, debug, objcopy = sys.argv[1:4]
with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "link")
    if subprocess.run([objcopy, "--dump-section", ".gnu_debuglink=" + out, binary],
                      capture_output=True).returncode != 0:
        print("none"); sys.exit()
    data = open(out, "rb").read()
name = data[:data.index(b"\0")].decode()
crc = int.from_bytes(data[-4:], "little")
ok = crc == zlib.crc32(open(debug, "rb").read())
print(name if ok else name + " with another checksum")
PY
)
  [ "$link" = "$file.debug" ] || fail "$file's debug link names [$link], not $file.debug"
done

# A Windows CMake host finds the package in the unzipped folder, as a Linux one finds an
# install: the install test's host, configured and built with the mingw-w64 toolchain, then run
# under Wine on the simulated panel with the DLLs beside it.
host=$work/host
if ! out=$(cmake -S "$root/tests/install" -B "$host" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
             -DCMAKE_PREFIX_PATH="$folder" 2>&1 && cmake --build "$host" 2>&1); then
  fail "a CMake host does not configure and build against the folder: $out"
else
  cp "$folder"/*.dll "$host/"
  panel=$work/panel
  out=$(WINEPREFIX="$root/build/$preset/wineprefix" KLAV_SIM_DIR="Z:${panel//\//\\}" \
        bash "$root/cmake/$wine" "$host/host.exe" 2>&1 | tr -d '\r')
  [[ $out == "klav "*": picture uploaded" ]] && [ -s "$panel/M7-S0-O-R0.png" ] ||
    fail "the CMake host does not drive the simulated panel: $out"
  other=$(cmake -S "$root/tests/install" -B "$work/other" -DCMAKE_PREFIX_PATH="$folder" \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$([ $kind = win32 ] && echo mingw-x86_64 || echo mingw-i686).cmake" 2>&1)
  [[ $other == *"klavConfig.cmake, version: "*"bit)"* ]] ||
    fail "a host of the other machine takes the folder: $other"
fi

if [ "$failures" -eq 0 ]; then echo "$zip_file: every check passed"; fi
exit $((failures > 0))
