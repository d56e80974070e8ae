#!/usr/bin/env bash
# klavctl show --preview of one configuration with fixed values gives the same pixels on every
# build: the decoded pixels' hash is the one recorded here, natively and for klavctl.exe.
#   preview_pixels_test.sh KLAVCTL FIXTURES [RUNNER]   RUNNER (the Wine wrapper) for Windows
set -u
klavctl=$1
fixtures=$2
runner=${3:-}
. "$(dirname "$0")/../script_kit.sh"
trap 'rm -rf "$work"' EXIT
expected=4f9c1d9ad05c7c6719a732d5f1e4bf6ff58e349cc8c033dcd491baa146e9153b

$runner "$klavctl" show "$(win "$fixtures/same_pixels.toml")" --preview "$(win "$work/out.png")" || {
  echo "FAILED: --preview ended with status $?"; exit 1; }
actual=$(convert "$work/out.png" -depth 8 rgb:- | sha256sum | cut -d' ' -f1)
if [ "$actual" != "$expected" ]; then
  echo "FAILED: the preview's pixels hash to $actual, not $expected"
  exit 1
fi
echo "preview pixels test: the pixels are the recorded ones"
