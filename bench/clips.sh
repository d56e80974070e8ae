#!/usr/bin/env bash
# The CPU a clip over the panel's video limit costs klavctl, against one encode at the bitrate
# that fits, and against the road of trying a quality first and lowering the bitrate after each
# try that came out too large. Quality is the SSIM of each result against the source fitted the
# same way, so cheaper must not mean worse.
#   bench/clips.sh [SECONDS]   the source's length (default 20)
# Builds klavctl in build/linux; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target klavctl klav_sim >/dev/null
klavctl=$PWD/build/linux/klavctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit=1048576
filter="scale=240:320:force_original_aspect_ratio=increase,crop=240:320,setsar=1"
encode=(-map 0:v:0 -an -vf "$filter" -fpsmax 30 -c:v libx264 -profile:v baseline -pix_fmt yuv420p)

# A phone's clip in kind: 1080p at 30 frames a second, detail, motion and grain, which at the
# panel's size needs more than the limit holds at the quality aimed at.
ffmpeg -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30" -f lavfi \
  -i "nullsrc=s=640x360:r=30,geq=lum='random(1)*255':cb=128:cr=128,scale=1920:1080:flags=neighbor" \
  -filter_complex "[0][1]blend=all_mode=overlay:all_opacity=0.3" -t "$seconds" \
  -c:v libx264 -preset ultrafast -crf 20 "$work/source.mp4"

# CPU seconds (user + system, children included) of a command.
cpu() { /usr/bin/time -f "%U %S" -o "$work/time" "$@" >"$work/out" 2>&1; awk '{ print $1 + $2 }' "$work/time"; }
bytes() { stat -c %s "$1"; }
ssim() {
  ffmpeg -v info -i "$1" -i "$work/source.mp4" \
    -lavfi "[1:v]$filter[ref];[0:v][ref]ssim" -f null - 2>&1 | sed -n 's/.*All:\([0-9.]*\).*/\1/p'
}
add() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# klavctl: measured by ffprobe, then one encode at the quality aimed at, capped at the bitrate
# the duration allows.
rm -rf "$work/panel"
"$klavctl" --sim "$work/panel" dynamic >/dev/null
klavctl_cpu=$(cpu "$klavctl" --sim "$work/panel" upload "$work/source.mp4")
cp "$work/panel/M7-S0-V-R0.mp4" "$work/klavctl.mp4"
cap=$(sed -n 's/.*held to \([0-9]*\) kbit\/s.*/\1/p' "$work/out")
[ -n "$cap" ] || cap=$(($(bytes "$work/klavctl.mp4") * 8 / 1000 / seconds))

# One encode at that bitrate: what any road must spend at least.
once_cpu=$(cpu ffmpeg -v error -y -i "$work/source.mp4" "${encode[@]}" -b:v "${cap}k" \
  -maxrate "${cap}k" -bufsize "${cap}k" -movflags +faststart -f mp4 "$work/once.mp4")

# The road of trying: quality 23 first, then each try at a bitrate from the last size, every try
# decoding and scaling the full-size source again.
tries_cpu=0 tries=0 rate=(-crf 23)
while :; do
  tries=$((tries + 1))
  t=$(cpu ffmpeg -v error -y -i "$work/source.mp4" "${encode[@]}" "${rate[@]}" -movflags +faststart \
    -f mp4 "$work/tries.mp4")
  tries_cpu=$(add "$tries_cpu" "$t")
  size=$(bytes "$work/tries.mp4")
  if [ "$size" -le "$limit" ] || [ "$tries" -ge 6 ]; then break; fi
  next=$(awk -v s="$size" -v l="$limit" -v d="$seconds" \
    'BEGIN { f = 0.92 * l / s; if (f > 0.8) f = 0.8; printf "%d", s * 8 / d * f / 1000 }')
  rate=(-b:v "${next}k" -maxrate "${next}k" -bufsize "${next}k")
done

echo "A ${seconds} s 1080p clip over the ${limit}-byte video limit, fitted to 240x320 (bitrate ${cap} kbit/s):"
printf "%-38s %8s %8s %9s %7s\n" road "CPU s" ratio bytes SSIM
printf "%-38s %8s %8s %9s %7s\n" "one encode at the bitrate that fits" "$once_cpu" 1.00 \
  "$(bytes "$work/once.mp4")" "$(ssim "$work/once.mp4")"
printf "%-38s %8s %8s %9s %7s\n" "klavctl upload (probe + one encode)" "$klavctl_cpu" \
  "$(ratio "$klavctl_cpu" "$once_cpu")" "$(bytes "$work/klavctl.mp4")" "$(ssim "$work/klavctl.mp4")"
printf "%-38s %8s %8s %9s %7s\n" "quality first, then $((tries - 1)) lower bitrates" "$tries_cpu" \
  "$(ratio "$tries_cpu" "$once_cpu")" "$(bytes "$work/tries.mp4")" "$(ssim "$work/tries.mp4")"
