#!/usr/bin/env bash
# The Python package's suite: Debian's Python and pytest against the simulated library and the
# media library of a build tree, found on the search path as an installed system has them.
# Passes only when pytest ran to its end and reported every test passed (pytest's exit 5, no
# tests collected, fails too).
# Usage: python_test.sh WORK_DIR LIBRARY_DIRS (folders, separated by colons)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$1 library_dirs=$2
rm -rf "$work"
mkdir -p "$work"
output=$(cd "$work" && PYTHONPATH="$root/python" PYTHONDONTWRITEBYTECODE=1 \
  LD_LIBRARY_PATH="$library_dirs" /usr/bin/python3 -m pytest -p no:cacheprovider -q \
  --basetemp="$work/tmp" "$root/python/tests" 2>&1)
status=$?
echo "$output"
summary=$(tail -n 1 <<<"$output")
if [ "$status" -ne 0 ] || ! grep -Eq '^[0-9]+ passed(, [0-9]+ warnings?)? in ' <<<"$summary"; then
  echo "FAILED: pytest answered $status and ended with: $summary"
  exit 1
fi
echo "python: every test passed"
