#!/usr/bin/env bash
# klavctl's clip road on the simulated panel, against hostile and awkward clips. The clips are
# made here by ffmpeg, small and quick. ffmpeg and ffprobe are reached through wrappers that log
# every call, so the checks see what klavctl asked of them (and what it did not).
#   clips_test.sh KLAVCTL [RUNNER]   RUNNER (the Wine wrapper) starts Windows programs; ffmpeg is
#   a Linux program, so under Wine only the roads that need no ffmpeg are checked.
set -u
klavctl=$1
runner=${2:-}
. "$(dirname "$0")/script_kit.sh"

folder="$work/panel"
stored="$folder/M7-S0-V-R0.mp4"
# The temporary folders klavctl makes go here, so that none can be missed (natively: Wine keeps
# its own there).
if [ -z "$runner" ]; then export TMPDIR="$work/tmp"; fi
mkdir -p "$work/tmp"
# Runs klavctl on the simulated panel; sets out, err and status.
sim() {
  out=$($runner "$klavctl" --sim "$(win "$folder")" "$@" 2>"$work/stderr"); status=$?
  err=$(cat "$work/stderr")
}
leftovers() { ls -A "$work/tmp"; }

# ---- Times that are none are usage errors, before anything is read.
for row in "--start|-1" "--start|86401" "--start|nan" "--duration|0" "--duration|1e300" "--duration|abc"; do
  sim upload "$(win "$work/none.mp4")" "${row%|*}" "${row#*|}"
  check "upload ${row/|/ } is a usage error: $status $err" \
    '[ $status -eq 2 ] && [[ $err == "klavctl: ${row%|*} takes a time in seconds"* ]]'
done

# ---- Stills take the picture road, decoded or refused there, never handed to ffmpeg (which
# would store one frame of them as a clip). Under Wine ffmpeg is never found, so a still that
# took the clip road would say so.
convert -size 40x30 xc:red "$work/still.webp"
convert -size 40x30 xc:red "$work/still.tiff"
convert -size 40x30 xc:red "$work/whole.png"
head -c 100 "$work/whole.png" >"$work/damaged.png"
cp "$work/still.webp" "$work/misnamed.mp4"

if [ -z "$runner" ]; then
  real_ffmpeg=$(command -v ffmpeg) real_ffprobe=$(command -v ffprobe)
  bin="$work/bin"
  mkdir -p "$bin"
  calls="$work/calls"
  for tool in ffmpeg ffprobe; do
    real=$([ $tool = ffmpeg ] && echo "$real_ffmpeg" || echo "$real_ffprobe")
    # SLOW=1 makes a conversion read its input at the speed it plays.
    cat >"$bin/$tool" <<EOF
#!/bin/bash
echo "$tool \$*" >>"$calls"
if [ "$tool" = ffmpeg ] && [ "\${SLOW:-}" = 1 ] && [[ " \$* " == *" libx264 "* ]]; then
  exec "$real" -re "\$@"
fi
exec "$real" "\$@"
EOF
    chmod +x "$bin/$tool"
  done
  export PATH="$bin:$PATH"
  mk() { ffmpeg -v error -y "$@" || echo "FIXTURE FAILED: $*"; }
  lavfi() { mk -f lavfi -i "$1" "${@:2}"; }
  probe() { ffprobe -v error -select_streams v:0 -count_frames -show_entries "$2" -of csv=p=0 "$1"; }
  fresh() { rm -rf "$folder" "$calls"; sim dynamic; }

  # file|what becomes of it: "shown" as a picture, or the refusal's words
  for row in "still.webp|shown" "misnamed.mp4|shown" "still.tiff|TIFF file, a format klav does not read" \
    "damaged.png|truncated PNG"; do
    still=${row%|*} outcome=${row#*|}
    fresh
    sim upload "$work/$still"
    if [ "$outcome" = shown ]; then
      check "$still is shown as a picture, not converted: $status $err" \
        '[ $status -eq 0 ] && [ -s "$folder/M7-S0-O-R0.png" ] && [ ! -e "$calls" ] && [ ! -e "$stored" ]'
    else
      check "$still is refused as a picture, not converted: $status $err" \
        '[ $status -eq 1 ] && [[ $err == *"$outcome"* ]] && [ ! -e "$calls" ] && [ ! -e "$stored" ]'
    fi
  done

  # ---- Files that would make ffmpeg read other files: a playlist and a list of files, each
  # naming a local clip, under their own names and as .mp4.
  lavfi testsrc=s=64x48:r=10 -t 1 "$work/secret.ts"
  printf '#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nsecret.ts\n#EXT-X-ENDLIST\n' >"$work/list.m3u8"
  printf 'ffconcat version 1.0\nfile secret.ts\n' >"$work/list.ffconcat"
  cp "$work/list.m3u8" "$work/playlist.mp4"
  cp "$work/list.ffconcat" "$work/concat.mp4"
  for hostile in list.m3u8 list.ffconcat playlist.mp4 concat.mp4; do
    fresh
    sim upload "$work/$hostile"
    check "$hostile is refused as a format klav does not convert: $status $err" \
      '[ $status -eq 1 ] && [[ $err == *"not a clip of a format"* ]] && [ ! -e "$stored" ]'
    check "$hostile: every call keeps ffmpeg to the named file: $(cat "$calls")" \
      '! grep -v -- "-protocol_whitelist file -format_whitelist " "$calls" && ! grep -q libx264 "$calls"'
  done

  # ---- Frames over the bound are refused before they are decoded: a GIF of 66 bytes whose
  # canvas is 10000x10000, and a clip a pixel wider than 8192.
  gif_frame='!\xf9\x04\x00\x0a\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00'
  printf "GIF89a\x10\x27\x10\x27\x80\x00\x00\xff\x00\x00\x00\x00\xff$gif_frame$gif_frame;" >"$work/canvas.gif"
  lavfi color=s=8192x16:r=1 -t 1 -vf format=rgb24,pad=8193:16 -c:v ffv1 "$work/wide.mkv"
  lavfi color=s=8192x16:r=1 -t 1 -c:v ffv1 "$work/widest.mkv"
  for row in "canvas.gif|10000x10000" "wide.mkv|8193x16"; do
    fresh
    sim upload "$work/${row%|*}"
    check "${row%|*} is refused for its frame size: $status $err" \
      '[ $status -eq 1 ] && [[ $err == *"frames of ${row#*|} pixels"* ]] && ! grep -q libx264 "$calls" && [ ! -e "$stored" ]'
  done
  check "every decoding call carries the frame bound" '! grep libx264 "$calls" | grep -v -q -- "-max_pixels"'
  fresh
  sim upload "$work/widest.mkv"
  check "a clip 8192 pixels wide is converted: $status $err" '[ $status -eq 0 ] && [ -s "$stored" ]'

  # ---- Length: an hour is refused at once with what would fit; --start and --duration cut it.
  lavfi color=c=blue:s=16x16:r=2 -t 3600 -c:v libx264 -preset ultrafast "$work/hour.mp4"
  fresh
  sim upload "$work/hour.mp4"
  check "an hour-long clip is refused with the length that fits: $status $err" \
    '[ $status -eq 1 ] && [[ $err == *"plays 3600 s"* && $err == *"would keep 5"?" s"* && $err == *"--start and --duration"* ]]'
  check "it was measured, never converted: $(cat "$calls")" '! grep -q libx264 "$calls" && [ ! -e "$stored" ]'
  sim upload "$work/hour.mp4" --start 1800 --duration 30
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$stored" 2>/dev/null)
  check "--start 1800 --duration 30 uploads 30 s of it: $status $err $length" \
    '[ $status -eq 0 ] && awk -v d="$length" "BEGIN { exit !(d >= 29.5 && d <= 30.5) }"'
  sim upload "$work/hour.mp4" --start 3600
  check "--start at the end leaves nothing: $status $err" '[ $status -eq 1 ] && [[ $err == *"nothing of it is left"* ]]'

  # ---- A minute needs a little less than the watchable bitrate: a part of it is measured at
  # both. A test pattern keeps its SSIM, so all of it is taken at the bitrate that fits; under
  # grain that changes every frame it loses more than the tolerance, and is refused as before.
  lavfi testsrc2=s=320x240:r=10 -t 60 -c:v libx264 -preset ultrafast "$work/minute.mp4"
  lavfi "testsrc2=s=320x240:r=10,noise=alls=60:allf=t" -t 60 -c:v libx264 -preset ultrafast \
    "$work/grainy-minute.mp4"
  fresh
  sim upload "$work/minute.mp4"
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$stored" 2>/dev/null)
  check "a minute's clip is measured and taken whole: $status $out $err $length" \
    '[ $status -eq 0 ] && [[ $out == *"bitrate of 60 s of clip was held to "* ]] && grep -q ssim "$calls" &&
     awk -v d="$length" "BEGIN { exit !(d >= 59.5 && d <= 60.5) }"'
  fresh
  sim upload "$work/grainy-minute.mp4"
  check "a grainy minute is measured and refused with the length that fits: $status $err" \
    '[ $status -eq 1 ] && [[ $err == *"would keep 5"?" s"* ]] && grep -q ssim "$calls" && [ ! -e "$stored" ]'

  # A WMV written to a pipe does not say how long it plays: its packets are counted instead.
  lavfi testsrc=s=64x48:r=10 -t 100 -c:v mpeg4 -f asf pipe:1 >"$work/long.wmv"
  lavfi testsrc=s=64x48:r=10 -t 3 -c:v mpeg4 -f asf pipe:1 >"$work/short.wmv"
  fresh
  sim upload "$work/long.wmv"
  check "a WMV of 100 s that does not say so is refused up front: $status $err" \
    '[ $status -eq 1 ] && [[ $err == *"plays 100 s"* ]] && ! grep -q libx264 "$calls"'
  sim upload "$work/short.wmv"
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$stored" 2>/dev/null)
  check "a WMV of 3 s that does not say so is converted whole: $status $err $length" \
    '[ $status -eq 0 ] && awk -v d="$length" "BEGIN { exit !(d >= 2.9 && d <= 3.1) }"'

  # ---- The smallest animation, two frames, plays as two frames.
  convert -delay 50 -size 24x32 xc:red xc:blue -loop 0 "$work/two.gif"
  fresh
  sim upload "$work/two.gif"
  # Each frame shrunk to one pixel: red ones, then blue ones.
  colours=$(ffmpeg -v error -i "$stored" -vf scale=1:1 -f rawvideo -pix_fmt rgb24 - | od -An -v -tu1 -w3 |
    awk '{ print ($1 > 150 && $3 < 100) ? "red" : ($3 > 150 && $1 < 100) ? "blue" : "other" }' | uniq | tr '\n' ' ')
  check "a GIF of two frames plays both: $status $err ($colours)" '[ $status -eq 0 ] && [ "$colours" = "red blue " ]'

  # ---- What klavctl says: the crop of a landscape clip on portrait glass, a bitrate held down,
  # and the conversion in the time taken.
  lavfi testsrc=s=320x180:r=10 -t 1 "$work/wide.mp4"
  mk -i "$work/wide.mp4" -c copy -metadata:s:v:0 rotate=90 "$work/turned.mp4"
  lavfi "nullsrc=s=320x240:r=30,geq=random(1)*255:128:128" -t 5 -c:v libx264 -crf 0 -preset ultrafast "$work/noise.mp4"
  # file|options|direction|what the output says|what it does not say
  for row in "wide.mp4||0|middle 42%: for all of it, turn the panel (klavctl direction 90) or use --fit contain|" \
    "wide.mp4|--fit contain|0||middle" \
    "wide.mp4||90||middle" \
    "turned.mp4||0||middle" \
    "noise.mp4||90|bitrate of 5.0 s of clip was held to |middle" \
    "noise.mp4||90|kbit/s; for more quality, upload less of it with --start and --duration|" \
    "wide.mp4||0|s converting, |bitrate"; do
    IFS='|' read -r file options direction says omits <<<"$row"
    fresh
    sim direction "$direction"
    # shellcheck disable=SC2086
    sim upload "$work/$file" $options
    check "upload $file $options at $direction says '$says', not '$omits': $out $err" \
      '[ $status -eq 0 ] && [[ $out == *"$says"* ]] && { [ -z "$omits" ] || [[ $out != *"$omits"* ]]; }'
  done
  fresh
  sim direction 90
  sim upload "$work/noise.mp4"
  size=$(stat -c %s "$folder/M7-S0-V-R1.mp4" 2>/dev/null || echo 0)
  check "the noise clip fits at the first try: $size bytes, $(grep -c libx264 "$calls") conversions" \
    '[ "$size" -gt 0 ] && [ "$size" -le 1048576 ] && [ "$(grep -c libx264 "$calls")" -eq 1 ]'

  # ---- Stopped while it converts (SIGTERM, and SIGINT as a terminal's Ctrl-C sends it):
  # ffmpeg goes with klavctl, and so does the temporary folder. Killed outright (SIGKILL),
  # klavctl can remove nothing, but ffmpeg still goes with it.
  lavfi testsrc=s=64x48:r=10 -t 40 -c:v libx264 -preset ultrafast "$work/minute.mp4"
  for signal in TERM INT KILL; do
    fresh
    set -m  # a background job of its own, which does not ignore SIGINT
    SLOW=1 "$klavctl" --sim "$folder" upload "$work/minute.mp4" >"$work/out" 2>&1 &
    set +m
    caller=$!
    converter=""
    for _ in $(seq 100); do
      converter=$(pgrep -P "$caller" -x ffmpeg) && [ -n "$converter" ] && break
      sleep 0.1
    done
    kill -s "$signal" "$caller"
    wait "$caller" 2>/dev/null
    ended=$?
    for _ in $(seq 50); do kill -0 "$converter" 2>/dev/null || break; sleep 0.1; done
    check "SIG$signal during a conversion: klavctl ends by it ($ended), ffmpeg ${converter:-never started} with it" \
      '[ -n "$converter" ] && [ $ended -gt 128 ] && ! kill -0 "$converter" 2>/dev/null'
    if [ $signal = KILL ]; then
      rm -rf "${TMPDIR:?}"/*
    else
      check "SIG$signal leaves no temporary folder: $(leftovers)" '[ -z "$(leftovers)" ] && [ ! -e "$stored" ]'
    fi
  done

  # ---- A missing ffprobe, and a missing ffmpeg, are each named with the way to get them.
  mkdir -p "$work/only-ffmpeg"
  cp "$bin/ffmpeg" "$work/only-ffmpeg/"
  rm -rf "$folder"
  PATH="$work/only-ffmpeg" "$klavctl" --sim "$folder" upload "$work/two.gif" >/dev/null 2>"$work/stderr"
  status=$? err=$(cat "$work/stderr")
  check "without ffprobe, a clip is refused naming it: $status $err" \
    '[ $status -eq 1 ] && [[ $err == *"ffprobe, which comes with ffmpeg"* && $err == *"apt install ffmpeg"* ]]'
  ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=5 -t 1 "$work/short.mp4"
  PATH=/nonexistent "$klavctl" --sim "$folder" upload "$work/short.mp4" >/dev/null 2>"$work/stderr"
  status=$? err=$(cat "$work/stderr")
  check "without ffmpeg, a clip is refused with Debian's way to get it: $status $err" \
    '[ $status -eq 1 ] && [[ $err == *"apt install ffmpeg"* ]]'
  out=$(PATH=/nonexistent "$klavctl" --sim "$folder" upload "$work/two.gif" 2>/dev/null); status=$?
  check "without ffmpeg, an animated GIF shows its first frame, with Debian's way to get it: $status $out" \
    '[ $status -eq 0 ] && [[ $out == *"first frame"*"apt install ffmpeg"* ]] && [ ! -e "$stored" ]'
else
  # Under Wine no ffmpeg is on the Windows PATH.
  for still in still.webp still.tiff damaged.png misnamed.mp4; do
    rm -rf "$folder"
    sim upload "$(win "$work/$still")"
    check "$still takes the picture road, never the clip road: $status $err" \
      '[[ $err != *ffmpeg* ]] && { [ $status -eq 0 ] || { [ $status -eq 1 ] && [ -n "$err" ]; }; } && [ ! -e "$stored" ]'
  done
  convert -delay 50 -size 24x32 xc:red xc:blue -loop 0 "$work/two.gif"
  rm -rf "$folder"
  sim upload "$(win "$work/two.gif")"
  check "without ffmpeg, an animated GIF shows its first frame, with the Windows way to get it: $status $out" \
    '[ $status -eq 0 ] && [[ $out == *"first frame"*"winget install ffmpeg"* && $out != *apt* ]] && [ ! -e "$stored" ]'
fi
check "no temporary folder is left behind: $(leftovers)" '[ -z "$(leftovers)" ]'

if [ "$failures" -eq 0 ]; then echo "clips: every check passed"; fi
exit $((failures > 0))
