#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own prefix, quietly.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix in the build tree}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec wine "$@"
