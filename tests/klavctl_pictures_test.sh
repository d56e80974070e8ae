#!/usr/bin/env bash
# klavctl's picture road against hostile and damaged files, and the simulated screen's decode of
# stored ones, as a user meets them: every hostile file of the seed corpus is refused with one
# sentence, nothing is sent, and natively within a memory ceiling; a picture stored raw shows
# on the glass from its top-left corner; a file the glass cannot show leaves a card, and later
# commands on the folder still work.
#   klavctl_pictures_test.sh KLAVCTL SEEDS [RUNNER]   RUNNER (e.g. Wine) starts Windows programs
set -u
klavctl=$1
seeds=$2
runner=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
check() {
  checks=$((checks + 1))
  if ! eval "$2"; then echo "FAILED: $1"; failures=$((failures + 1)); fi
}
win() { if [ -n "$runner" ]; then echo "Z:${1//\//\\}"; else echo "$1"; fi; }
# Runs klavctl; sets out, err, status and, natively, the peak memory in KB.
run() {
  if [ -z "$runner" ]; then
    out=$(/usr/bin/time -f '%M' -o "$work/peak" "$klavctl" "$@" 2>"$work/stderr"); status=$?
    peak=$(tail -1 "$work/peak")
  else
    out=$($runner "$klavctl" "$@" 2>"$work/stderr"); status=$?
    peak=0
  fi
  err=$(cat "$work/stderr")
}
folder="$work/panel"
sim() { run --sim "$(win "$folder")" "$@"; }
fresh_panel() { rm -rf "$folder"; sim dynamic; }
stored() { echo "$folder/M7-S0-O-R0.png"; }
hex_at() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null; }
# "X,Y=RRGGBB ..." all hold in the picture, each channel within 3.
pixels_are() {
  local file=$1 expected xy want got c
  shift
  for expected in "$@"; do
    xy=${expected%=*} want=${expected#*=}
    got=$(hex_at "$file" "${xy%,*}" "${xy#*,}") || return 1
    for c in 0 2 4; do
      local d=$((16#${got:$c:2} - 16#${want:$c:2}))
      ((d < -3 || d > 3)) && { echo "  $file at $xy: $got, not $want"; return 1; }
    done
  done
  return 0
}
# Peak memory natively, in MB; the old decoder took 299 MB to 2.1 GB for these files.
ceiling_mb=160

# ---- Each hostile seed refused with one sentence naming the file, nothing stored.
hostile=(pgm16-small.pgm pgm16.pgm pgm8-truncated.pgm pnm-truncated.ppm hdr-rle-truncated.hdr
         hdr-153.hdr hdr-truncated.hdr psd-truncated.psd png-bomb-100x100.png
         gif-screen-10000.gif gif-truncated.gif png-truncated.png jpeg-truncated.jpg)
# Refused by the native decoders' budgets: the scans a JPEG walks, what libwebp keeps.
[ -z "$runner" ] && hostile+=(jpeg-496-scans.jpg webp-lossless-100mp.webp)
fresh_panel
for name in "${hostile[@]}"; do
  sim upload "$(win "$seeds/$name")"
  check "$name is refused with one sentence: $status $err" \
    '[ $status -eq 1 ] && [[ $err == *"$name "* ]] && [ "$(printf "%s\n" "$err" | wc -l)" -eq 1 ]'
  check "$name stays within ${ceiling_mb} MB: ${peak} KB" '[ "$peak" -le $((ceiling_mb * 1024)) ]'
done
check "nothing stored for the hostile files" '[ ! -e "$(stored)" ]'

# ---- A picture behind compressed text chunks of 8 MiB each uploads, and the glass shows it:
# the chunks are skipped unread on both roads.
sim upload --fit stretch "$(win "$seeds/png-text-chunks.png")"
check "a picture behind costly text chunks uploads: $status $err" '[ $status -eq 0 ]'
check "it arrives with its colour" 'pixels_are "$(stored)" 120,160=102030'
sim upload --raw "$(win "$seeds/png-text-chunks.png")"
sim screen
check "the glass shows it stored raw" '[ $status -eq 0 ] && pixels_are "$folder/screen.png" 0,0=102030'

# ---- A background in hex whose three channels differ shows through transparency exactly.
convert -size 240x320 xc:none -fill '#FF0000' -draw 'rectangle 120,0 239,319' "$work/half-clear.png"
sim upload --background 1a5f9c "$(win "$work/half-clear.png")"
check "a half-clear picture uploads over 1a5f9c: $status $err" '[ $status -eq 0 ]'
check "the clear half shows 1a5f9c, the opaque half red" \
  'pixels_are "$(stored)" 60,160=1a5f9c 180,160=ff0000'

# ---- A picture larger than the glass, stored raw: the glass shows its top-left corner, its
# clear part on black.
convert -size 400x500 xc:'#0000FF' -fill '#FF0000' -draw 'rectangle 0,0 119,159' \
  -alpha set -region 120x160+120+0 -alpha transparent "$work/large.png"
fresh_panel
sim upload --raw "$(win "$work/large.png")"
check "the large picture is stored raw: $status $err" '[ $status -eq 0 ]'
sim screen
check "the glass shows the large picture's top-left corner, clear on black" \
  '[ $status -eq 0 ] && pixels_are "$folder/screen.png" 60,80=ff0000 180,80=000000 60,240=0000ff 239,319=0000ff'

# ---- Files the glass does not show leave a card; the folder keeps working after them.
card=1e222a
convert -size 4097x2 xc:red "$work/too-wide.png"
for name in too-wide.png pgm16.pgm hdr-rle-truncated.hdr png-bomb-100x100.png; do
  file=$work/$name
  [ -e "$file" ] || file=$seeds/$name
  fresh_panel
  sim upload --raw "$(win "$file")"
  check "$name is stored raw: $status $err" '[ $status -eq 0 ]'
  sim direction 180
  check "direction 180 redraws the glass after $name: $status $err" '[ $status -eq 0 ]'
  sim direction 0
  sim info
  check "info answers after $name: $status $err" '[ $status -eq 0 ]'
  check "the glass shows a card for $name" 'pixels_are "$folder/screen.png" 0,0=$card'
done

# ---- A FIFO swapped in for the picture while uploads run: every upload answers (a FIFO is
# refused when it is what the one open reaches), none waits on it.
if [ -z "$runner" ]; then
  convert -size 8x8 xc:red "$work/swap-picture.png"
  mkfifo "$work/swap-fifo"
  (while :; do
    cp "$work/swap-picture.png" "$work/swap.tmp" && mv -f "$work/swap.tmp" "$work/swapped.png"
    ln -f "$work/swap-fifo" "$work/swap-link" 2>/dev/null && mv -f "$work/swap-link" "$work/swapped.png"
  done) &
  swapper=$!
  hung=0
  fresh_panel
  for i in $(seq 60); do
    timeout 20 "$klavctl" --sim "$folder" upload "$work/swapped.png" >/dev/null 2>&1
    [ $? -eq 124 ] && hung=$((hung + 1))
  done
  kill "$swapper"
  wait "$swapper" 2>/dev/null
  check "no upload waits on a FIFO swapped in ($hung of 60 did)" '[ $hung -eq 0 ]'
fi

echo "klavctl pictures: $checks checks, $failures failed"
[ "$failures" -eq 0 ] && echo "klavctl pictures: every check passed"
