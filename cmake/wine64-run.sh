#!/usr/bin/env bash
# Runs an x86-64 Windows program under 64-bit Wine in the build tree's own prefix.
set -euo pipefail
KLAV_WINE_LOADER=/usr/lib/wine/wine64 exec "$(dirname "$0")/wine-run.sh" "$@"
