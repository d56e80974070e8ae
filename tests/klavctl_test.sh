#!/usr/bin/env bash
# klavctl on the simulated panel, as a user runs it: each command is its own process and the
# panel's state lives in the folder given with --sim. Stored pictures are checked on their
# decoded pixels, stored clips through ffprobe.
#   klavctl_test.sh KLAVCTL [RUNNER]   RUNNER (e.g. the Wine wrapper) starts Windows programs
set -u
klavctl=$1
runner=${2:-}
. "$(dirname "$0")/script_kit.sh"

# Runs klavctl; sets out, err and status.
run() {
  out=$($runner "$klavctl" "$@" 2>"$work/stderr"); status=$?
  err=$(cat "$work/stderr")
}
folder="$work/panel"
sim() { run --sim "$(win "$folder")" "$@"; }
fresh_panel() { rm -rf "$folder"; sim dynamic; }
stored_picture() { echo "$folder/M7-S0-O-R$1.png"; }

size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
# The colour at a pixel, by name, with room for resampling and JPEG's losses.
colour_at() {
  local hex r g b
  hex=$(convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null) || { echo unreadable; return; }
  r=$((16#${hex:0:2})) g=$((16#${hex:2:2})) b=$((16#${hex:4:2}))
  if ((r > 200 && g < 70 && b < 70)); then echo red
  elif ((r < 70 && g < 70 && b > 200)); then echo blue
  elif ((r > 200 && g > 200 && b > 200)); then echo white
  elif ((r < 40 && g < 40 && b < 40)); then echo black
  else echo "#$hex"; fi
}
# "X,Y=colour ..." all hold in the picture.
pixels_are() {
  local file=$1 expected xy
  shift
  for expected in "$@"; do
    xy=${expected%=*}
    [ "$(colour_at "$file" "${xy%,*}" "${xy#*,}")" = "${expected#*=}" ] || return 1
  done
}

# ---- Fixtures: a picture whose left half is red and right half blue, in several forms.
convert -size 400x300 xc:blue -fill red -draw 'rectangle 0,0 199,299' -quality 92 "$work/halves.jpg"
convert -size 400x300 xc:blue -fill red -draw 'rectangle 0,0 199,299' "$work/halves.png"
convert -size 4000x3000 xc:blue -fill red -draw 'rectangle 0,0 1999,2999' "$work/big.png"
# Left half fully transparent, right half blue: the background shows through.
convert -size 400x300 xc:blue -alpha set -region 200x300+0+0 -alpha transparent "$work/clear.png"
# The JPEG above with an EXIF orientation tag inserted after its start marker, in either byte order.
with_orientation() {
  local value=$1 order=$2 tiff
  if [ "$order" = II ]; then
    tiff="II\x2a\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x0$value\x00\x00\x00\x00\x00\x00\x00"
  else
    tiff="MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x0$value\x00\x00\x00\x00\x00\x00"
  fi
  { printf '\xff\xd8\xff\xe1\x00\x22Exif\x00\x00'; printf "$tiff"; tail -c +3 "$work/halves.jpg"; } \
    > "$work/orient$value$order.jpg"
}
with_orientation 6 II
with_orientation 8 MM
with_orientation 3 II
echo "not a picture at all" > "$work/text.png"
head -c 5000 /dev/urandom > "$work/random.png"
head -c $((3 * 1024 * 1024 + 1)) /dev/zero > "$work/too-big.png"
convert -delay 4 -size 64x48 xc:red xc:lime xc:blue xc:yellow -loop 0 "$work/anim.gif"

# ---- The command line: help on stdout, usage errors on stderr with status 2.
for args in "--help" "-h" "help" "help upload" "upload --help"; do
  run $args
  check "'$args' prints usage to stdout and exits 0: $status $err" \
    '[ $status -eq 0 ] && [[ $out == *Usage* ]] && [ -z "$err" ]'
done
version=$(sed -n 's/^#define KLAV_VERSION_STRING "\(.*\)"/\1/p' "$(dirname "$0")/../include/klav.h")
run --version
check "--version prints the header's version $version: $out" \
  '[ $status -eq 0 ] && [ "$(tr -d "\r" <<<"$out")" = "klavctl $version" ]'
long=$(printf 'x%.0s' {1..47})
usage_errors=("" "frob" "help frob" "direction" "direction 45" "direction ninety" "image 8"
  "image -1" "message $long" "message" "upload" "upload a b" "upload a --fit tiled"
  "upload a --fps 0" "upload a --background nocolour" "screen" "--library x --sim y list"
  "list extra")
for args in "${usage_errors[@]}"; do
  run $args
  check "'$args' is a usage error: $status $err" \
    '[ $status -eq 2 ] && [ -z "$out" ] && [[ $err == klavctl:* ]] && [[ $err == *"see: klavctl help"* ]]'
done

# An option of a command given before the command is named as not expected, with its value.
run --sim "$(win "$folder")" --fps 0 upload x
check "an upload option before the command names it, not a command: $err" \
  '[ $status -eq 2 ] && [[ $err == *"not expected"*--fps* ]] && [[ $err != *"no command"* ]]'

# ---- A library that cannot be loaded: its path once and the system's own reason.
run --library "$(win "$work/no-such-library")" info
check "a missing library is named once with the system's reason: $err" \
  '[ $status -eq 1 ] && [ "$(grep -o no-such-library <<<"$err" | wc -l)" -eq 1 ] &&
   [[ $err == *"cannot load the library"*": "?* ]]'

# ---- A --sim path that is a file leaves no panel: the reason once, then no panel found.
echo "a file" > "$work/not-a-folder"
run --sim "$(win "$work/not-a-folder")" dynamic
check "a --sim file finds no panel and says why once: $err" \
  '[ $status -eq 1 ] && [[ $err == *DeviceNotFound* ]] && [ "$(grep -c "not a folder" <<<"$err")" -eq 1 ]'

# ---- Panel commands and what persists between processes.
rm -rf "$folder"
sim upload "$(win "$work/halves.png")"
check "upload before dynamic switches to dynamic mode first: $out $err" \
  '[ $status -eq 0 ] && [[ $out == *"switched the panel to dynamic mode"* ]]'
sim dynamic
check "dynamic succeeds: $err" '[ $status -eq 0 ]'
sim info --json
check "info --json is one object with the documented keys: $out" \
  'jq -e ".sync_mode == 2 and .model == \"K915\" and .vendor_id == 32282 and .product_id == 15442
          and .info_word == 24 and .screen.direction == 0 and .picture_limit.width == 240
          and .picture_limit.bytes == 3145728 and .video_limit.height == 320
          and (.product_name | type) == \"string\" and .vendor_name == \"VYR\"" <<<"$out" >/dev/null'
sim info
check "info names the model: $out" \
  '[[ $out == "model         K915"* ]] && grep -q "^ids           7E1A:3C52" <<<"$out"'
sim list --json
check "list --json is one object with interfaces and headset: $out" \
  'jq -e "(.interfaces | length) >= 1 and .headset == false" <<<"$out" >/dev/null'

# ---- A panel whose device information is unavailable shows no made-up IDs.
rm -rf "$folder"
KLAV_SIM_INFO_WORD=0 sim info --json
check "info --json without device information gives null IDs and names: $out" \
  'jq -e ".vendor_id == null and .product_id == null and .product_name == null
          and .vendor_name == null and .info_word == null and .screen.width == 240" <<<"$out" >/dev/null'
KLAV_SIM_INFO_WORD=0 sim demo
check "demo without device information says so instead of 0000:0000: $out" \
  '[[ $out == *"device information is unavailable"* ]] && [[ $out != *0000:0000* ]]'

# ---- Pictures land upright at the size the panel reports for its direction.
# fixture  direction  options  stored  size  pixels
picture_cases=(
  "halves.png    0  -            0 240x320 40,160=red 200,160=blue"
  "orient6II.jpg 0  -            0 240x320 120,40=red 120,280=blue"
  "orient8MM.jpg 0  -            0 240x320 120,40=blue 120,280=red"
  "orient3II.jpg 90 -            1 320x240 40,120=blue 280,120=red"
  "big.png       90 -            1 320x240 40,120=red 280,120=blue"
  "halves.png    0  --fit=contain,--background=white 0 240x320 120,10=white 40,160=red 200,160=blue"
  "halves.png    0  --fit=stretch 0 240x320 100,160=red 140,160=blue"
  "clear.png     0  --background=ffffff 0 240x320 10,160=white 230,160=blue"
)
for row in "${picture_cases[@]}"; do
  read -r fixture degrees options name size pixels <<<"$row"
  fresh_panel
  sim direction "$degrees"
  opts=()
  [ "$options" != - ] && IFS=, read -r -a opts <<<"$options"
  sim upload "$(win "$work/$fixture")" "${opts[@]}"
  stored=$(stored_picture "$name")
  check "$fixture at $degrees degrees ${opts[*]}: uploaded, bytes and both times printed: $out $err" \
    '[ $status -eq 0 ] && [[ $out =~ [0-9]+\ bytes\ in\ [0-9.]+\ s\ \([0-9.]+\ s\ preparing,\ [0-9.]+\ s\ sending\) ]]'
  check "$fixture at $degrees degrees ${opts[*]}: stored at $size" '[ "$(size_of "$stored")" = "$size" ]'
  # shellcheck disable=SC2086
  check "$fixture at $degrees degrees ${opts[*]}: upright ($pixels)" 'pixels_are "$stored" $pixels'
done

# ---- The glass shows the prepared picture turned by the direction: at 90 degrees the landscape
# picture's top runs down the glass's right edge, so its left half covers the glass's top half.
for row in "orient6II.jpg 0" "big.png 90"; do
  read -r fixture degrees <<<"$row"
  fresh_panel
  sim direction "$degrees"
  sim upload "$(win "$work/$fixture")"
  sim screen
  check "screen names the glass's picture after $fixture at $degrees degrees: $out $err" \
    '[ $status -eq 0 ] && [[ $out == *screen.png* ]]'
  check "$fixture at $degrees degrees lands upright on the glass" \
    '[ "$(size_of "$folder/screen.png")" = 240x320 ] && pixels_are "$folder/screen.png" 120,80=red 120,240=blue'
done
# A screen that cannot be drawn (a folder in its place) fails neither the upload nor the close
# that tried to draw it, and fails screen; the way cleared, screen draws it.
fresh_panel
rm "$folder/screen.png" && mkdir "$folder/screen.png"
sim upload "$(win "$work/halves.png")"
check "an upload whose screen cannot be drawn succeeds: $err" '[ $status -eq 0 ] && [ -e "$folder/screen-stale" ]'
sim screen
check "screen fails while it cannot draw: $err" '[ $status -eq 1 ] && [[ $err == *"no screen.png"* ]]'
# A mark that cannot be removed (a folder with a file in it) leaves the screen in doubt.
rmdir "$folder/screen.png" && rm "$folder/screen-stale" && mkdir -p "$folder/screen-stale/kept"
sim screen
check "screen fails while its mark stays: $err" \
  '[ $status -eq 1 ] && [[ $err == *"could not bring screen.png"*"screen-stale is still there"* ]]'
rm -r "$folder/screen-stale" && touch "$folder/screen-stale"
sim screen
check "screen draws a stale screen: $out $err" \
  '[ $status -eq 0 ] && [ ! -e "$folder/screen-stale" ] && pixels_are "$folder/screen.png" 60,160=red 180,160=blue'

# ---- A name outside any one code page: the arguments and the file reach klavctl whole.
fresh_panel
cp "$work/halves.png" "$work/名前 ünï.png"
LC_ALL=C.UTF-8 sim upload "$(win "$work/名前 ünï.png")"
check "a picture whose name is outside the code page uploads: $out $err" \
  '[ $status -eq 0 ] && [[ $out == *"名前 ünï.png"* ]] && pixels_are "$(stored_picture 0)" 40,160=red'

# ---- Files that are refused send nothing.
fresh_panel
refusals=(
  "text.png|not a picture"
  "missing.png|does not exist"
  ".|is a directory"
  "--raw too-big.png|more than the panel takes"
)
for row in "${refusals[@]}"; do
  args=${row%|*}
  file=${args##* }
  flags=${args% *}
  [ "$flags" = "$args" ] && flags=""
  sim upload $flags "$(win "$work/$file")"
  check "upload $args is refused: $status $err" '[ $status -eq 1 ] && [[ $err == *"${row#*|}"* ]]'
done
check "nothing stored for the refused files" '[ ! -e "$(stored_picture 0)" ]'
sim upload --raw "$(win "$work/random.png")"
check "--raw stores the file byte for byte: $err" '[ $status -eq 0 ] && cmp -s "$work/random.png" "$(stored_picture 0)"'

# ---- Clips: transcoded by ffmpeg when it is on PATH, a sentence naming it when not.
if [ -z "$runner" ]; then
  clip="$folder/M7-S0-V-R0.mp4"
  probe() { ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,profile,width,height,pix_fmt,avg_frame_rate -of default=nw=1 "$1"; }
  fresh_panel
  sim upload "$work/anim.gif" --fps 10
  check "an animated GIF is transcoded and uploaded: $out $err" '[ $status -eq 0 ] && [ -e "$clip" ]'
  facts=$(probe "$clip" 2>&1)
  check "the clip is H.264 baseline yuv420p at 240x320: $facts" \
    '[[ $facts == *codec_name=h264* && $facts == *"profile=Constrained Baseline"* && $facts == *width=240* &&
       $facts == *height=320* && $facts == *pix_fmt=yuv420p* && $facts == *avg_frame_rate=10/1* ]]'
  check "off a terminal, ffmpeg's progress is not shown: $err" '[[ $err != *transcoding* ]]'
  # On a terminal (script gives it one), the progress updates a single line in place.
  shown=$(script -qec "'$klavctl' --sim '$folder' upload '$work/anim.gif'" /dev/null)
  check "on a terminal, ffmpeg's progress is one updating line" \
    '[[ $shown == *$'"'"'\r'"'"'transcoding:* ]] && [ "$(grep -c transcoding <<<"$shown")" -eq 1 ]'
  check "the clip has no audio" '[ -z "$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$clip")" ]'
  # ffmpeg gets the name as one argument: nothing in it reaches a shell.
  odd="$work/clip %OS% \$HOME \$(false) 'q' \"d\" ;&|.gif"
  cp "$work/anim.gif" "$odd"
  rm -f "$clip"
  sim upload "$odd"
  check "a clip whose name holds shell characters is transcoded: $out $err" \
    '[ $status -eq 0 ] && [ -s "$clip" ] && [[ $out == *"clip %OS% \$HOME"* ]]'
  # Random pixels at a high rate cannot fit at the first quality: the bitrate must come down.
  ffmpeg -v error -y -f lavfi -i "nullsrc=s=320x240:r=30,geq=random(1)*255:128:128" -t 5 \
    -c:v libx264 -crf 0 -preset ultrafast "$work/noise.mp4"
  sim direction 90
  sim upload "$work/noise.mp4"
  clip="$folder/M7-S0-V-R1.mp4"
  size=$(stat -c %s "$clip" 2>/dev/null || echo 0)
  facts=$(probe "$clip" 2>&1)
  check "a clip too large at first fits under the video limit: $size bytes, $err" \
    '[ $status -eq 0 ] && [ "$size" -gt 0 ] && [ "$size" -le 1048576 ] && [[ $facts == *width=320* && $facts == *height=240* ]]'
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>\n' >"$work/drawing.svg"
  sim upload "$work/drawing.svg"
  check "a file that is neither picture nor clip names the formats klav reads: $err" \
    '[ $status -eq 1 ] && [[ $err == "klavctl: "*"drawing.svg"*"nor is it a picture klavctl reads (PNG, JPEG, GIF, BMP or WebP)" ]]'
  run_without_ffmpeg() { out=$(PATH=/nonexistent "$klavctl" "$@" 2>"$work/stderr"); status=$?; err=$(cat "$work/stderr"); }
  rm -f "$folder"/*.mp4
  run_without_ffmpeg --sim "$folder" upload "$work/anim.gif"
else
  rm -f "$folder"/*.mp4
  sim upload "$(win "$work/anim.gif")"
fi
check "without ffmpeg, an animated GIF shows its first frame, with what to install: $out $err" \
  '[ $status -eq 0 ] && [[ $out == *"note: "*"animated GIF"*"first frame"*"install ffmpeg"* ]] &&
   ! ls "$folder"/*.mp4 >/dev/null 2>&1 && ls "$folder"/*.png >/dev/null 2>&1'

# ---- The demo: a portrait picture at 0 degrees and a landscape one at 90, each with its top marked.
rm -rf "$folder"
sim demo
check "demo succeeds: $out $err" '[ $status -eq 0 ]'
# The red band marks the top edge and the arrow's head points at it: narrow above, wide below.
portrait=$(stored_picture 0) landscape=$(stored_picture 1)
check "demo stored a portrait picture for 0 degrees" \
  '[ "$(size_of "$portrait")" = 240x320 ] && pixels_are "$portrait" 120,4=red 100,110=white &&
   [ "$(colour_at "$portrait" 100 60)" != white ]'
check "demo stored a landscape picture for 90 degrees" \
  '[ "$(size_of "$landscape")" = 320x240 ] && pixels_are "$landscape" 160,4=red 140,85=white &&
   [ "$(colour_at "$landscape" 140 45)" != white ]'
check "the two demo pictures differ in colour" \
  '[ "$(colour_at "$portrait" 10 200)" != "$(colour_at "$landscape" 10 150)" ]'

# ---- Twelve uploads at once on one folder: each succeeds and what is stored is one of them,
# whole. Files of megabytes make a torn write likely when the folder is not locked.
fresh_panel
stored_files() { sed -n 's/^stored-files //p' "$folder/panel-state.txt"; }
before=$(stored_files)
for k in $(seq 1 12); do head -c $((k * 250000)) /dev/urandom > "$work/parallel-$k.png"; done
for k in $(seq 1 12); do
  $runner "$klavctl" --sim "$(win "$folder")" upload --raw "$(win "$work/parallel-$k.png")" \
    >"$work/parallel-$k.out" 2>&1 &
done
parallel_ok=0
for job in $(jobs -p); do wait "$job" && parallel_ok=$((parallel_ok + 1)); done
check "twelve parallel uploads all succeed: $parallel_ok" '[ $parallel_ok -eq 12 ]'
check "each parallel upload printed its bytes" \
  '[ "$(cat "$work"/parallel-*.out | grep -c " bytes in ")" -eq 12 ]'
whole=0
for k in $(seq 1 12); do cmp -s "$work/parallel-$k.png" "$(stored_picture 0)" && whole=1; done
check "the stored picture is one of the twelve, whole" '[ $whole -eq 1 ]'
check "the panel counted twelve files stored: ${before:-none} before, $(stored_files) after" \
  '[ "$(stored_files)" = $((${before:-0} + 12)) ]'
sim info --json
check "the panel's state survived: $out" 'jq -e ".sync_mode == 2" <<<"$out" >/dev/null'

# The real library, the default: Wine's own platform, or this machine's hidraw nodes, shows no
# panel.
out=$(timeout 60 $runner "$klavctl" info 2>&1); status=$?
check "the real library finds no panel and suggests the simulated one and the doctor: $out" \
  '[ $status -eq 1 ] && [[ $out == "klavctl: no panel found (DeviceNotFound)"* ]] &&
   [[ $out == *"--sim DIR"*"klavctl doctor"* ]]'
printf '[[page]]\nwidget = [ { type = "bar", x = 0, y = 0, width = 9, height = 9, value = 1 } ]\n' >"$work/once.toml"
out=$(timeout 60 $runner "$klavctl" show "$(win "$work/once.toml")" --once 2>&1); status=$?
check "show --once without a panel gives the same hint: $out" \
  '[ $status -eq 1 ] && [[ $out == *"no panel found"*"--sim DIR"*"klavctl doctor"* ]]'

if [ "$failures" -eq 0 ]; then echo "klavctl: every check passed"; fi
exit $((failures > 0))
