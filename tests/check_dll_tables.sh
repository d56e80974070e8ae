#!/usr/bin/env bash
# Checks the tables of the built DLL: it exports exactly the names of its module-definition file,
# undecorated, each declared in the public header, and imports only system DLLs, so a host
# needs no runtime DLL of the toolchain.
# Usage: check_dll_tables.sh OBJDUMP DLL DEF HEADER FORMAT   (FORMAT: pei-i386 or pei-x86-64)
set -euo pipefail
objdump=$1 dll=$2 def=$3 header=$4 format=$5

# DLLs that every Windows installation carries; the toolchain's runtime DLLs are not among them.
system_dlls=$(printf '%s\n' kernel32.dll msvcrt.dll setupapi.dll hid.dll ntdll.dll user32.dll \
  advapi32.dll cfgmgr32.dll shell32.dll ole32.dll oleaut32.dll ws2_32.dll)

dump=$("$objdump" -p "$dll")
failed=0

if ! grep -q "file format $format\$" <<<"$dump" || ! grep -qx $'\tDLL' <<<"$dump"; then
  echo "$dll is not a $format DLL"
  failed=1
fi

# Export names: the lines after EXPORTS, without comments, ordinals or internal-name aliases.
expected=$(awk '
  { sub(/;.*/, "") }
  /^[ \t]*EXPORTS/ { on = 1; next }
  on && match($0, /[A-Za-z_][A-Za-z0-9_]*/) { print substr($0, RSTART, RLENGTH) }
' "$def" | sort)
actual=$(awk '
  /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^[ \t]*$/ { exit }
  on { print $NF }
' <<<"$dump" | sort)
if [ -z "$actual" ]; then
  echo "no export names found in $dll"
  failed=1
elif [ "$expected" != "$actual" ]; then
  echo "export names differ from $def (< expected, > exported):"
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' || true
  failed=1
fi

for name in $expected; do
  if ! grep -qE "KLAV_CALL ${name}\(" "$header"; then
    echo "$name is exported but not declared in $header"
    failed=1
  fi
done

imports=$(sed -n 's/^[ \t]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]')
for name in $imports; do
  if ! grep -qxF -- "$name" <<<"$system_dlls"; then
    echo "imports $name, which is not a system DLL"
    failed=1
  fi
done

exit "$failed"
