#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own prefix, quietly. KLAV_WINE_LOADER
# chooses Wine's loader: the default one, or the 64-bit loader for x86-64 programs.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix in the build tree}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
loader=${KLAV_WINE_LOADER:-wine}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$loader" wineboot.exe -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec "$loader" "$@"
