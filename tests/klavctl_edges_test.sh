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
# row TEXT KEY VALUE: TEXT holds info's row of KEY with VALUE.
row() { grep -qxF -- "$(printf '%-14s%s' "$2" "$3")" <<<"$1"; }

for size in 240x320 320x240 241x320 240x321; do convert -size "$size" xc:red "$work/$size.png"; done

# ---- upload switches a panel showing its built-in pictures to dynamic mode, in one line.
sim info
check "info says the sync mode and the display mode in words: $out" \
  'row "$out" "sync mode" "0, built-in pictures: the panel plays its own pictures" &&
   row "$out" "display mode" "built-in pictures" && row "$out" ids 7E1A:3C52 &&
   [ "$(awk "length > 80" <<<"$out")" = "" ]'
sim upload "$(win "$work/240x320.png")"
check "upload from the built-in pictures switches first, in one line: $out $err" \
  '[ $status -eq 0 ] && [ "$(grep -c "switched the panel to dynamic mode" <<<"$out")" -eq 1 ] &&
   [ -f "$(stored 0)" ]'
sim info --json
check "the panel is in dynamic mode after it: $out" \
  'jq -e ".sync_mode == 2 and .display_mode == \"dynamic\"" <<<"$out" >/dev/null'
sim info
check "info says so in words: $out" \
  'row "$out" "sync mode" "2, dynamic: the host sends what the panel shows" &&
   row "$out" "display mode" "dynamic (pictures from the host)"'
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
  '[ $status -eq 1 ] && [ "$err" = "klavctl: standard input is empty" ]'

# ---- A usage error: its sentence in words, then where the help is, not the help itself.
while IFS='|' read -r args sentence see; do
  run $args
  check "'$args' says '$sentence' and '$see': $err" \
    '[ $status -eq 2 ] && [ -z "$out" ] && [ "$(head -n 1 <<<"$err")" = "klavctl: $sentence" ] &&
     [ "$(tail -n 1 <<<"$err")" = "klavctl: see: klavctl help$see" ] && [ "$(wc -l <<<"$err")" -eq 2 ]'
done <<'CASES'
direction 45|45 is not one of 0, 90, 180, 270.| direction
direction 90.0|90.0 is not one of 0, 90, 180, 270.| direction
frob|there is no command 'frob'.|
uplod x|there is no command 'uplod'; did you mean 'upload'?|
uplaod x|there is no command 'uplaod'; did you mean 'upload'?|
help uplod|there is no command 'uplod'; did you mean 'upload'?|
upload|FILE is required.| upload
upload a --fit tiled|tiled is not one of cover, contain, stretch.| upload
upload a --fit|--fit needs a value.| upload
upload a --fitt cover|there is no option '--fitt' for upload; did you mean '--fit'?| upload
info --jsn|there is no option '--jsn' for info; did you mean '--json'?| info
upload a --fps 1.5|--fps takes a whole number from 1 to 60, not 1.5.| upload
upload a --fps 61|--fps takes a whole number from 1 to 60, not 61.| upload
upload a --start -1|--start takes a time in seconds from 0 up to 86400, not -1.| upload
image 8|POSITION takes a whole number from 0 to 7, not 8.| image
show --frames 0|--frames takes a whole number from 1 up, not 0.| show
show --frames 99999999999999999999|--frames takes a whole number from 1 up, not 99999999999999999999.| show
-q -v info|--quiet excludes --verbose.| info
|no command given: name one, as in klavctl info.|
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

# ---- Messages in words, and how much of them -q and -v print.
sim list
check "one interface is '1 HID interface': $out" 'has "$out" "1 HID interface, no headset"'
sim message x
check "a message of one byte is '1 byte': $out" '[ "$out" = "message of 1 byte sent" ]'
sim -q direction 0
check "-q prints nothing on success: $out $err" '[ $status -eq 0 ] && [ -z "$out$err" ]'
sim upload -q "$(win "$work/missing.png")"
check "-q still prints the error: $err" '[ $status -eq 1 ] && [ -z "$out" ] && [[ $err == "klavctl: "* ]]'
sim direction 90 -v
check "-v tells each step and the library's answers on stderr: $err" \
  '[ $status -eq 0 ] && has "$err" "klavctl: loading the library" &&
   has "$err" "klavctl: KLAV_SetDirection answered Success" &&
   [ "$(grep -vc "^klavctl: " <<<"$err")" = 0 ] && has "$out" "panel turned to 90 degrees"'
sim direction 0

# ---- Hints: a picture of the other shape, options that a picture ignores, a file that is
# neither picture nor clip.
convert -size 1920x1080 xc:blue "$work/wide.png"
sim upload "$(win "$work/wide.png")" --fps 10 --start 2
check "a landscape picture on the portrait glass names --fit contain: $out" \
  '[ $status -eq 0 ] && has "$out" "note: $(win "$work/wide.png") is landscape (1920x1080) and the panel portrait, so --fit cover keeps only its middle 42%" &&
   has "$out" "use --fit contain"'
check "--fps and --start are noted as ignored for a still picture: $out" \
  'has "$out" "note: --fps and --start apply to clips only: ignored for the still picture"'
sim upload --fit contain "$(win "$work/wide.png")"
check "--fit contain keeps all of it without a note: $out" '[ $status -eq 0 ] && ! has "$out" "note:"'

# ---- The doctor on the simulated panel, and with a library that does not load.
# On Windows the doctor also says where temperatures come from.
expected="library: interfaces: family: panel: folder: ffmpeg: "
expected_json='"library", "interfaces", "family", "panel", "folder", "ffmpeg"'
if [ -n "$runner" ]; then
  expected+="sensors: "
  expected_json+=', "sensors"'
fi
sim doctor
names=$(awk '/^(ok|FAIL|warn|skip) / { print $2 }' <<<"$out" | tr '\n' ' ')
check "doctor on the simulated panel can drive it: $status $out" \
  '[ $status -eq 0 ] && [ "$names" = "$expected" ] &&
   has "$out" "ok   panel: K915 7E1A:3C52" && has "$out" "sync mode 2, dynamic"'
if [ -n "$runner" ]; then
  check "doctor gives the Windows way to get ffmpeg: $out" \
    'has "$out" "warn ffmpeg: not on PATH" && has "$out" "winget install ffmpeg"'
  check "doctor says no sensor program runs and what to install: $out" \
    'has "$out" "warn sensors: no sensor program runs" && has "$out" "install HWiNFO"'
fi
sim doctor --json
check "doctor --json says the same: $out" \
  'jq -e ".drivable == true and ([.checks[].check] == [$expected_json])" <<<"$out" >/dev/null'
run --library "$(win "$work/no-such-library")" doctor
check "doctor names a library that does not load and exits 1: $out" \
  '[ $status -eq 1 ] && has "$out" "FAIL library: cannot load the library" && has "$out" "no-such-library"'

if [ "$failures" -eq 0 ]; then echo "klavctl edges: every check passed"; fi
exit $((failures > 0))
