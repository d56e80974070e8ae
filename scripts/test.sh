#!/usr/bin/env bash
# Sets up a fresh machine, checks the sources' format, then builds and runs every suite: native,
# ASan and UBSan, Windows under Wine, the thread test under ThreadSanitizer, and a short run of
# every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
echo "== format"
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
jobs=${KLAV_JOBS:-$(nproc)}
for preset in linux sanitize windows tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== fuzz"
bash scripts/fuzz.sh 20
