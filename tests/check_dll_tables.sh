#!/usr/bin/env bash
# Checks the tables of the built library: it exports exactly the names of its module-definition
# file, undecorated, each declared in the public header, and imports only system libraries, so a
# host needs no runtime library of the toolchain beyond what the system carries. A Windows DLL
# of the given format, or a Linux shared object, which must also bind its calls of its own
# exports within itself. --any-imports leaves the imports unchecked (a shared object that links
# the distribution's libraries).
# Usage: check_dll_tables.sh [--any-imports] OBJDUMP LIBRARY DEF HEADER [FORMAT]
#        (FORMAT: pei-i386 or pei-x86-64)
set -euo pipefail
any_imports=0
if [ "${1:-}" = --any-imports ]; then
  any_imports=1
  shift
fi
objdump=$1 dll=$2 def=$3 header=$4 format=${5:-}
failed=0

# Export names: the lines after EXPORTS, without comments, ordinals or internal-name aliases.
expected=$(awk '
  { sub(/;.*/, "") }
  /^[ \t]*EXPORTS/ { on = 1; next }
  on && match($0, /[A-Za-z_][A-Za-z0-9_]*/) { print substr($0, RSTART, RLENGTH) }
' "$def" | sort)

if [[ $dll == *.so || $dll == *.so.* ]]; then
  # The C and C++ runtimes of the distribution.
  system_dlls=$(printf '%s\n' libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1 \
    ld-linux-x86-64.so.2)
  actual=$(nm -D --defined-only "$dll" | awk '{ print $NF }' | sort)
  imports=$("$objdump" -p "$dll" | sed -n 's/^ *NEEDED *//p')
  # A dynamic relocation naming one of its own exports would let a host's function of that name
  # take the library's place.
  relocated=$("$objdump" -R "$dll" | awk '/_JUMP_SLOT|_GLOB_DAT|_64 / { sub(/@.*/, "", $3); print $3 }' |
    sort -u)
  own=$(comm -12 <(echo "$expected") <(echo "$relocated"))
  if [ -n "$own" ]; then
    echo "calls of its own exports go through the dynamic linker:" $own
    failed=1
  fi
else
  # DLLs that every Windows installation carries; the toolchain's runtime DLLs are not among them.
  system_dlls=$(printf '%s\n' kernel32.dll msvcrt.dll setupapi.dll hid.dll ntdll.dll user32.dll \
    advapi32.dll cfgmgr32.dll shell32.dll ole32.dll oleaut32.dll ws2_32.dll windowscodecs.dll)
  dump=$("$objdump" -p "$dll")
  if ! grep -q "file format $format\$" <<<"$dump" || ! grep -qx $'\tDLL' <<<"$dump"; then
    echo "$dll is not a $format DLL"
    failed=1
  fi
  # Export names: the name pointer table, without ordinals.
  actual=$(awk '
    /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^[ \t]*$/ { exit }
    on { print $NF }
  ' <<<"$dump" | sort)
  imports=$(sed -n 's/^[ \t]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]')
fi

if [ -z "$actual" ]; then
  echo "no export names found in $dll"
  failed=1
elif [ "$expected" != "$actual" ]; then
  echo "export names differ from $def (< expected, > exported):"
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' || true
  failed=1
fi

for name in $expected; do
  if ! grep -qE "KLAV_(MEDIA_)?CALL ${name}\(" "$header"; then
    echo "$name is exported but not declared in $header"
    failed=1
  fi
done

[ "$any_imports" -eq 1 ] && imports=""
for name in $imports; do
  if ! grep -qxF -- "$name" <<<"$system_dlls"; then
    echo "imports $name, which is not a system library"
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "tables as expected"
exit "$failed"
