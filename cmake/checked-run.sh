#!/usr/bin/env bash
# Runs one test program and passes it only when it exited 0 AND printed its success line: a
# crash, an abort or a silent exit fails it, even where the exit status lies (under Wine a
# program that crashes after a thread has run can exit 0).
#   checked-run.sh [--skip CODE] SUCCESS_REGEX PROGRAM [ARGS...]   (SUCCESS_REGEX: grep -E, one
#   line; a program that exits with CODE says it was skipped, and the status is passed on)
set -uo pipefail
skip=""
if [ "$1" = --skip ]; then
  skip=$2
  shift 2
fi
success=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ -n "$skip" ] && [ "$status" -eq "$skip" ]; then exit "$skip"; fi
if [ "$status" -ne 0 ]; then
  echo "checked-run: the program exited with status $status"
  exit 1
fi
if ! tr -d '\r' <"$output" | grep -Eq -- "$success"; then
  echo "checked-run: the program exited 0 without its success line /$success/"
  exit 1
fi
