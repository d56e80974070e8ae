#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own prefix, quietly. KLAV_WINE_LOADER
# chooses Wine's loader: the default one, or the 64-bit loader for x86-64 programs.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix in the build tree}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
loader=${KLAV_WINE_LOADER:-wine}
# Seconds the prefix's server outlives its last program.
server_stays=60
mkdir -p "$WINEPREFIX"
{
  # One run at a time makes the prefix and starts its server; the others then find both.
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot.exe -i >/dev/null 2>&1 9>&- || true
    wineserver -w 9>&- || true
  fi
  # Debian's wineserver has no persistence: each program that ended alone took the server down
  # with Wine's services, and a program started in that moment met a server on its way out.
  # One server that stays serves the programs one after another. Wine's services start with a
  # new server's first program and keep its output open, so a first program without output
  # starts them, never a test whose output is read to its end.
  # The lock is not passed on: the server and the services it starts outlive this run.
  if wineserver -p"$server_stays" </dev/null >/dev/null 2>&1 9>&-; then
    "$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
} 9>"$WINEPREFIX/.klav-run.lock"
exec "$loader" "$@"
