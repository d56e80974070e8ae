#!/usr/bin/env bash
# What a newcomer meets first in klavctl, on the simulated panel: upload from the built-in
# pictures, the modes in words, files named "/..." and "-" (standard input, byte for byte),
# usage errors that point at the help, help without the parser's own notation, --raw of a picture
# of another size, and the doctor.
#   klavctl_edges_test.sh KLAVCTL [RUNNER]   RUNNER (e.g. the Wine wrapper) starts Windows programs
set -u
klavctl=$1
runner=${2:-}
. "$(dirname "$0")/script_kit.sh"

# Runs klavctl with standard input from $input (default: nothing); sets out, err and status.
input=/dev/null
run() {
  out=$($runner "$klavctl" "$@" <"$input" 2>"$work/stderr"); status=$?
  out=${out//$'\r'/}
  err=$(tr -d '\r' <"$work/stderr")
}
folder="$work/panel"
sim() { run --sim "$(win "$folder")" "$@"; }
stored() { echo "$folder/M7-S0-O-R$1.png"; }
has() { grep -qF -- "$2" <<<"$1"; }

for size in 240x320 320x240 241x320 240x321; do convert -size "$size" xc:red "$work/$size.png"; done

# ---- upload switches a panel showing its built-in pictures to dynamic mode, in one line.
sim info
check "info says the sync mode and the display mode in words: $out" \
  'has "$out" "sync mode 0, built-in pictures: the panel plays its own pictures" &&
   has "$out" "display mode built-in pictures"'
sim upload "$(win "$work/240x320.png")"
check "upload from the built-in pictures switches first, in one line: $out $err" \
  '[ $status -eq 0 ] && [ "$(grep -c "switched the panel to dynamic mode" <<<"$out")" -eq 1 ] &&
   [ -f "$(stored 0)" ]'
sim info --json
check "the panel is in dynamic mode after it: $out" \
  'jq -e ".sync_mode == 2 and .display_mode == \"dynamic\"" <<<"$out" >/dev/null'
sim info
check "info says so in words: $out" \
  'has "$out" "sync mode 2, dynamic: the host sends what the panel shows" &&
   has "$out" "display mode dynamic (pictures from the host)"'
sim upload "$(win "$work/240x320.png")"
check "a panel in dynamic mode is not switched again: $out" \
  '[ $status -eq 0 ] && ! has "$out" "switched"'
sim image 3
sim upload --raw "$(win "$work/240x320.png")"
check "upload --raw too switches from the built-in pictures: $out $err" \
  '[ $status -eq 0 ] && has "$out" "switched the panel to dynamic mode"'

# ---- --raw of a picture that is not the panel's size: said, and sent as it is.
for size in 241x320 240x321 320x240; do
  sim upload --raw "$(win "$work/$size.png")"
  check "--raw of a $size picture says it shows cropped and sends it: $out $err" \
    '[ $status -eq 0 ] && has "$out" "is $size, not the panel'"'"'s 240x320: the panel draws it from its top-left corner, cropped" &&
     cmp -s "$work/$size.png" "$(stored 0)"'
done
sim upload --raw "$(win "$work/240x320.png")"
check "--raw of a picture of the panel's size says nothing of its size: $out" \
  '[ $status -eq 0 ] && ! has "$out" "note:"'
sim direction 90
sim upload --raw "$(win "$work/320x240.png")"
check "at 90 degrees the panel's size is 320x240: $out" '[ $status -eq 0 ] && ! has "$out" "note:"'
sim direction 0

# ---- A file named from the root is a file, and "-" is standard input, byte for byte.
sim upload --raw "$work/240x320.png"
check "a file argument starting with / is a file: $status $err" \
  '[ $status -eq 0 ] && cmp -s "$work/240x320.png" "$(stored 0)"'
# Line ends and Ctrl-Z would not survive a text-mode read.
{ cat "$work/320x240.png"; printf '\r\n\x1a\n\r\x00tail'; } >"$work/binary.png"
input=$work/binary.png
sim upload --raw -
check "upload --raw - stores standard input byte for byte: $out $err" \
  '[ $status -eq 0 ] && has "$out" "uploaded standard input as a picture" &&
   cmp -s "$work/binary.png" "$(stored 0)"'
input=$work/320x240.png
sim upload --fit contain -
check "upload - prepares a picture from standard input: $out $err" \
  '[ $status -eq 0 ] && has "$out" "uploaded standard input as a 240x320 PNG" &&
   [ "$(identify -format %wx%h "$(stored 0)")" = 240x320 ]'
input=/dev/null
sim upload -
check "an empty standard input is refused by name: $err" \
  '[ $status -eq 1 ] && [ "$err" = "standard input is empty" ]'

# ---- A usage error: its sentence and where the help is, not the help itself.
while IFS='|' read -r args see; do
  run $args
  check "'$args' prints one sentence and '$see': $err" \
    '[ $status -eq 2 ] && [ "$(wc -l <<<"$err")" -eq 2 ] && [[ $err == klavctl:* ]] &&
     [ "$(tail -n 1 <<<"$err")" = "$see" ]'
done <<'CASES'
direction 45|see: klavctl help direction
frob|see: klavctl help
upload|see: klavctl help upload
upload a --fit tiled|see: klavctl help upload
|see: klavctl help
CASES

# ---- Help without the parser's notation: no defaults, types, choices or exclusions.
for args in "help" "help upload" "help image" "help direction" "help message" "help doctor" \
            "upload --help"; do
  run $args
  leaked=$(grep -oE 'REQUIRED|Excludes|=lib|-[a-z]+ (TEXT|INT)|[A-Z]+:|\{|SUBCOMMAND' <<<"$out" |
           sort -u | tr '\n' ' ')
  check "'$args' shows no notation of the parser's own [$leaked]" \
    '[ $status -eq 0 ] && [ -z "$leaked" ] && has "$out" "Usage: klavctl"'
done

# ---- Messages in words.
sim list
check "one interface is '1 HID interface': $out" 'has "$out" "1 HID interface, no headset"'

# ---- The doctor on the simulated panel, and with a library that does not load.
sim doctor
names=$(awk '/^(ok|FAIL|warn|skip) / { print $2 }' <<<"$out" | tr '\n' ' ')
check "doctor on the simulated panel can drive it: $status $out" \
  '[ $status -eq 0 ] && [ "$names" = "library: interfaces: family: panel: folder: ffmpeg: " ] &&
   has "$out" "ok   panel: K915 7E1A:3C52" && has "$out" "sync mode 2, dynamic"'
if [ -n "$runner" ]; then
  check "doctor gives the Windows way to get ffmpeg: $out" \
    'has "$out" "warn ffmpeg: not on PATH" && has "$out" "winget install ffmpeg"'
fi
sim doctor --json
check "doctor --json says the same: $out" \
  'jq -e ".drivable == true and ([.checks[].check] == [\"library\", \"interfaces\", \"family\", \"panel\", \"folder\", \"ffmpeg\"])" <<<"$out" >/dev/null'
run --library "$(win "$work/no-such-library")" doctor
check "doctor names a library that does not load and exits 1: $out" \
  '[ $status -eq 1 ] && has "$out" "FAIL library: cannot load the library" && has "$out" "no-such-library"'

if [ "$failures" -eq 0 ]; then echo "klavctl edges: every check passed"; fi
exit $((failures > 0))
