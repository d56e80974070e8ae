#!/usr/bin/env bash
# klavctl on the simulated panel, as a user runs it: each command is its own process and the
# panel's state lives in the folder given with --sim.
#   klavctl_test.sh KLAVCTL [RUNNER]   RUNNER (e.g. the Wine wrapper) starts Windows programs
set -u
klavctl=$1
runner=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { if ! eval "$2"; then echo "FAILED: $1"; failures=$((failures + 1)); fi; }

# The folder as the program sees it: Wine maps the Unix root to drive Z:.
sim_dir() { if [ -n "$runner" ]; then echo "Z:${1//\//\\}"; else echo "$1"; fi; }
run() { $runner "$klavctl" "$@" 2>&1; }

picture="$work/picture.png"
head -c 5000 /dev/urandom > "$picture"
folder="$work/panel"
sim=$(sim_dir "$folder")

out=$(run --sim "$sim" upload "$(sim_dir "$picture")"); status=$?
check "upload before dynamic fails" '[ $status -ne 0 ]'
check "upload before dynamic names WrongMode: $out" '[[ $out == *WrongMode* ]]'
check "nothing stored before dynamic" '[ ! -e "$folder/M7-S0-O-R0.png" ]'

out=$(run --sim "$sim" dynamic); status=$?
check "dynamic succeeds: $out" '[ $status -eq 0 ]'
out=$(run --sim "$sim" info); status=$?
check "dynamic mode persists into the next process: $out" '[ $status -eq 0 ] && [[ $out == *"sync mode 2"* ]]'
out=$(run --sim "$sim" upload "$(sim_dir "$picture")"); status=$?
check "upload after dynamic succeeds: $out" '[ $status -eq 0 ]'
check "upload stored the picture byte for byte" 'cmp -s "$picture" "$folder/M7-S0-O-R0.png"'

rm -rf "$folder"
out=$(run --sim "$sim" demo "$(sim_dir "$picture")"); status=$?
check "demo succeeds: $out" '[ $status -eq 0 ]'
check "demo stored the picture for 0 degrees" 'cmp -s "$picture" "$folder/M7-S0-O-R0.png"'
check "demo stored the picture for 90 degrees" 'cmp -s "$picture" "$folder/M7-S0-O-R1.png"'

rm -rf "$folder"
out=$(run --sim "$sim" demo); status=$?
check "demo with the sample picture succeeds: $out" '[ $status -eq 0 ]'
check "the sample picture is a PNG" '[ "$(head -c 4 "$folder/M7-S0-O-R1.png" | od -An -tx1 | tr -d " ")" = 89504e47 ]'

video="$work/too-long.mp4"
head -c $((1024 * 1024 + 1)) /dev/zero > "$video"
out=$(run --sim "$sim" dynamic)
out=$(run --sim "$sim" upload "$(sim_dir "$video")"); status=$?
check "a video over the panel's limit is refused: $out" '[ $status -ne 0 ] && [[ $out == *"more than the panel takes"* ]]'
check "nothing stored for the refused video" '[ ! -e "$folder/M7-S0-V-R1.mp4" ] && [ ! -e "$folder/M7-S0-V-R0.mp4" ]'
out=$(run --sim "$sim" info)
check "info names the model: $out" '[[ $out == "panel K915 7E1A:3C52"* ]]'

out=$(run --sim "$sim" direction 45); status=$?
check "a bad direction is refused: $out" '[ $status -ne 0 ]'
out=$(run --sim "$sim" frobnicate); status=$?
check "an unknown command is a usage error" '[ $status -eq 2 ]'
out=$(run --help); status=$?
check "--help describes the commands" '[ $status -eq 0 ] && [[ $out == *upload* ]]'
version=$(sed -n 's/^#define KLAV_VERSION_STRING "\(.*\)"/\1/p' "$(dirname "$0")/../exports/klav.h")
out=$(run --version | tr -d '\r'); status=$?
check "--version prints the header's version $version: $out" '[ $status -eq 0 ] && [ "$out" = "klavctl $version" ]'

if [ -n "$runner" ]; then
  # The real library on Wine's own platform: Wine shows no panel.
  out=$(timeout 60 $runner "$klavctl" --library klav.dll info 2>&1); status=$?
  check "the real library finds no panel and says so: $out" '[ $status -eq 1 ] && [[ $out == *DeviceNotFound* ]]'
else
  # Without --sim, the real library over this machine's hidraw nodes, where no panel sits.
  out=$(run info); status=$?
  check "libklav.so is the default and finds no panel: $out" '[ $status -eq 1 ] && [[ $out == *DeviceNotFound* ]]'
fi

if [ "$failures" -eq 0 ]; then echo "klavctl: every check passed"; fi
exit $((failures > 0))
