#!/usr/bin/env bash
# Sets up a fresh machine, checks the sources' format, then builds and runs every suite: native,
# sanitizers, Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
echo "== format"
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
jobs=$(nproc)
for preset in linux sanitize windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
