#!/usr/bin/env bash
# Runs an x86-64 Windows program under 64-bit Wine in the build tree's own prefix. Debian keeps
# the 64-bit loader out of PATH.
set -euo pipefail
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=wine64
KLAV_WINE_LOADER=$loader exec "$(dirname "$0")/wine-run.sh" "$@"
