#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs every suite: native, sanitizers, Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${KLAV_JOBS:-$(nproc)}
for preset in linux sanitize windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
