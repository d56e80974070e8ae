#!/usr/bin/env bash
# Opens a release zip and checks that every file is there, each binary and import library is
# built for the zip's machine, the header and export list are the sources', and both import
# libraries name exactly the exports of the export list.
# Usage: check_package.sh ZIP win32|win64
set -uo pipefail
zip_file=$1 kind=$2
root=$(cd "$(dirname "$0")/.." && pwd)
case $kind in
  win32) arch=i386 imp_prefix=__imp__ ;;
  win64) arch=x86_64 imp_prefix=__imp_ ;;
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
expected_files=$( (printf '%s\n' LICENSE LICENSE-DejaVu.txt README.md klav.def klav.dll klav.h klav.lib klav_sim.dll \
                     klavctl.exe libklav.dll.a; cd "$root" && find docs -type f) | sort | tr '\n' ' ')
expected_files=${expected_files% }
actual_files=$(cd "$work" && find . -type f | sed "s|^\./$(basename "$folder")/||" | sort | tr '\n' ' ')
[ "$actual_files" = "$expected_files " ] || fail "holds [$actual_files], not [$expected_files]"

# Every binary, and every member of both import libraries, is for the zip's machine.
for file in klav.dll klav_sim.dll klavctl.exe libklav.dll.a klav.lib; do
  [ -f "$folder/$file" ] || continue
  archs=$(llvm-objdump -f "$folder/$file" | sed -n 's/^architecture: //p' | sort -u | tr '\n' ' ')
  [ "$archs" = "$arch " ] || fail "$file is built for [$archs], not $arch"
done

for file in klav.h klav.def; do
  cmp -s "$folder/$file" "$root/exports/$file" || fail "$file differs from exports/$file"
done

exports=$(awk '
  { sub(/;.*/, "") }
  /^[ \t]*EXPORTS/ { on = 1; next }
  on && match($0, /[A-Za-z_][A-Za-z0-9_]*/) { print substr($0, RSTART, RLENGTH) }
' "$root/exports/klav.def" | sort)
[ "$(wc -l <<<"$exports")" -eq "$export_count" ] || fail "the export list names $(wc -l <<<"$exports") exports, not $export_count"
for lib in libklav.dll.a klav.lib; do
  [ -f "$folder/$lib" ] || continue
  named=$(llvm-nm "$folder/$lib" 2>/dev/null | awk -v p="$imp_prefix" '
    index($NF, p) == 1 { print substr($NF, length(p) + 1) }' | sort -u)
  if [ "$named" != "$exports" ]; then
    fail "$lib does not name exactly the exports of klav.def (< expected, > named):"
    diff <(echo "$exports") <(echo "$named") | grep '^[<>]'
  fi
done
# Each of klav.lib's imports is an import from klav.dll.
if [ -f "$folder/klav.lib" ]; then
  from_dll=$(llvm-readobj --coff-imports "$folder/klav.lib" | grep -c '^File: klav.dll$')
  [ "$from_dll" -eq "$export_count" ] || fail "klav.lib has $from_dll imports from klav.dll, not $export_count"
fi

if [ "$failures" -eq 0 ]; then echo "$zip_file: every check passed"; fi
exit $((failures > 0))
