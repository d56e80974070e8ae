#!/usr/bin/env bash
# A simulated panel's folder that someone else has been at: links, FIFOs, devices and
# directories under the names the panel uses, a relative folder, names Windows cannot hold. The
# panel follows no link, opens nothing that is not a regular file, never waits on a FIFO, and
# answers failure where it cannot serve, without an abort.
#   sim_folder_hostile_test.sh HOST KLAVCTL [RUNNER]   RUNNER (the Wine wrapper) starts Windows
#   programs; links, FIFOs and devices are tried only natively.
set -u
host=$1
klavctl=$2
runner=${3:-}
. "$(dirname "$0")/script_kit.sh"

# A hang is a failure too: every run gets a generous limit. The screen is drawn after every
# change, so that each command reads what it stores.
run() { KLAV_SIM_DIR=$(win "$1") KLAV_SIM_SCREEN=live timeout 60 $runner "$host" "${@:2}"; }

picture="$work/picture.bin"
printf 'bytes of a picture' >"$picture"
victim="$work/victim"
fresh_victim() { printf 'outside the folder' >"$victim"; }
victim_intact() { [ "$(cat "$victim" 2>/dev/null)" = "outside the folder" ]; }

# A link under each of the panel's own names never reaches the file it points at. Under Wine a
# Unix link is no reparse point: the panel cannot tell it from a file, but still writes, makes
# and deletes nothing through it.
for own in .M7-S0-O-R0.png.part .panel-state.txt.part .screen.png.part screen.png; do
  folder="$work/link-$own"
  mkdir -p "$folder" && fresh_victim && ln -s "$victim" "$folder/$own"
  out=$(run "$folder" init dynamic store M7-S0-O-R0.png "$(win "$picture")" 2>&1); status=$?
  check "a link as $own: the commands answer: $out" '[ $status -eq 0 ]'
  check "a link as $own: the file it points at is untouched" victim_intact
  check "a link as $own: the stored file is whole" 'cmp -s "$picture" "$folder/M7-S0-O-R0.png"'
done
for own in panel.lock panel-state.txt; do
  folder="$work/link-$own"
  mkdir -p "$folder" && fresh_victim && ln -s "$victim" "$folder/$own"
  err=$(run "$folder" init store M7-S0-O-R0.png "$(win "$picture")" 2>&1 >/dev/null); status=$?
  if [ -z "$runner" ]; then
    check "a link as $own: no panel, with the reason: $err" \
      '[ $status -eq 1 ] && [[ $err == *"no panel attached"*"$own"* ]]'
  fi
  check "a link as $own: the file it points at is untouched" victim_intact
done
# A dangling link is not made into a file either.
folder="$work/dangling" && mkdir -p "$folder" && ln -s "$work/made" "$folder/panel.lock"
run "$folder" init >/dev/null 2>&1
check "a dangling link as panel.lock makes no file" '[ ! -e "$work/made" ]'
# A video's first frame is drawn where a link was, not through it.
folder="$work/link-frame" && mkdir -p "$folder" && fresh_victim
ln -s "$victim" "$folder/.screen-frame.png"
out=$(run "$folder" init dynamic store M7-S0-V-R0.mp4 "$(win "$picture")" 2>&1); status=$?
check "a link as .screen-frame.png: the commands answer: $out" '[ $status -eq 0 ]'
check "a link as .screen-frame.png: the file it points at is untouched" victim_intact

if [ -z "$runner" ]; then

  # A stored name that is no regular file: a command that redraws the screen still answers, at
  # once, and reads nothing from it.
  for kind in zero-device fifo directory; do
    folder="$work/stored-$kind"
    run "$folder" init dynamic store M7-S0-O-R0.png "$(win "$picture")"
    rm "$folder/M7-S0-O-R0.png"
    case $kind in
      zero-device) ln -s /dev/zero "$folder/M7-S0-O-R0.png" ;;
      fifo) mkfifo "$folder/M7-S0-O-R0.png" ;;
      directory) mkdir "$folder/M7-S0-O-R0.png" ;;
    esac
    out=$(run "$folder" init direction 180 2>&1); status=$?
    check "a stored name that is a $kind: a redraw answers: $out" '[ $status -eq 0 ]'
    check "a stored name that is a $kind: the screen is drawn" \
      '[ "$(head -c 4 "$folder/screen.png" | tail -c 3)" = PNG ]'
  done
  # Storing over a directory of the name fails the upload, and nothing aborts.
  out=$(run "$work/stored-directory" init store M7-S0-O-R0.png "$(win "$picture")" 2>&1); status=$?
  check "a store over a directory answers failure: $out" '[ $status -eq 1 ] && [[ $out == "failed: store" ]]'

  # A FIFO or an overlong file as the state file: no panel, at once.
  folder="$work/fifo-state" && mkdir -p "$folder" && mkfifo "$folder/panel-state.txt"
  err=$(run "$folder" init 2>&1 >/dev/null); status=$?
  check "a FIFO as the state file: no panel, no hang: $err" \
    '[ $status -eq 1 ] && [[ $err == *"panel-state.txt is no regular file"* ]]'
  folder="$work/long-state" && mkdir -p "$folder"
  head -c 5000 /dev/zero | tr '\0' ' ' >"$folder/panel-state.txt"
  err=$(run "$folder" init 2>&1 >/dev/null); status=$?
  check "a state file of 5000 bytes: no panel: $err" \
    '[ $status -eq 1 ] && [[ $err == *"holds more than 4096 bytes"* ]]'
fi

# A state file of exactly the largest size is read.
folder="$work/full-state" && mkdir -p "$folder"
{ echo "direction 90"; head -c $((4096 - 13)) /dev/zero | tr '\0' ' '; } >"$folder/panel-state.txt"
out=$(run "$folder" init 2>&1); status=$?
check "a state file of 4096 bytes is read: $out" \
  '[ $status -eq 0 ] && grep -qx "direction 90" "$folder/panel-state.txt"'

# A stored file is read for the screen up to the panel's largest file, 3 MiB: a red picture of
# exactly that size is shown, one a byte larger is not read (bytes after the picture's end pad
# it). Checked on screen.png's pixels.
convert -size 240x320 xc:red "$work/red.png"
centre() { convert "$1" -format "%[hex:p{120,160}]" info: 2>/dev/null; }
for size in 3145728 3145729; do
  folder="$work/stored-$size"
  cp "$work/red.png" "$work/red-$size.png" && truncate -s $size "$work/red-$size.png"
  out=$(run "$folder" init dynamic store M7-S0-O-R0.png "$(win "$work/red-$size.png")" 2>&1); status=$?
  check "a picture of $size bytes is stored: $out" '[ $status -eq 0 ]'
  shown=$(centre "$folder/screen.png")
  if [ $size -eq 3145728 ]; then
    check "a picture of 3 MiB is shown: $shown" '[ "$shown" = FF0000 ]'
  else
    check "a picture a byte over 3 MiB is not read: $shown" '[ -n "$shown" ] && [ "$shown" != FF0000 ]'
  fi
done

# A relative folder is the one named when the library loaded, whatever the host's directory.
mkdir -p "$work/elsewhere"
(cd "$work" && KLAV_SIM_DIR=relative timeout 60 $runner "$host" init chdir "$(win "$work/elsewhere")" \
  direction 90)
check "a relative folder stays where it was: $(tr '\n' ' ' <"$work/relative/panel-state.txt")" \
  'grep -qx "direction 90" "$work/relative/panel-state.txt" && [ ! -e "$work/elsewhere/relative" ]'

# Names Windows cannot hold are kept in memory there; every store answers success.
folder="$work/names"
names=('a*b.png' 'q?.png' 'p|q' 'x<y>' 'say"hi"' $'tab\tname' CON nul.txt Com1.png LPT9 'aux .png')
for name in "${names[@]}"; do
  out=$(run "$folder" init store "$name" "$(win "$picture")" 2>&1); status=$?
  check "the name '$name' is taken: $out" '[ $status -eq 0 ]'
done
if [ -n "$runner" ]; then
  check "no such name reaches the folder: $(ls "$folder" | tr '\n' ' ')" \
    '[ "$(ls "$folder" | grep -cv -e panel-state.txt -e panel.lock -e screen.png)" -eq 0 ]'
fi

# klavctl: an empty --sim is a usage error, not the real library.
out=$(timeout 60 $runner "$klavctl" --sim "" info 2>&1); status=$?
check "klavctl --sim '' is a usage error: $out" '[ $status -eq 2 ] && [[ $out == *"--sim needs a folder"* ]]'

if [ "$failures" -eq 0 ]; then echo "hostile simulated folder: every check passed"; fi
exit $((failures > 0))
