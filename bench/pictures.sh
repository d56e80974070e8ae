#!/usr/bin/env bash
# klavctl's picture preparation against other tools doing the same job:
#   1. the size of klavctl's PNG against what `optipng -o2` makes of the same pixels;
#   2. the time to turn a 12-megapixel JPEG into the panel's 240x320 picture (fill and crop)
#      against `vipsthumbnail` (goal: 1.0x at most; both decode the JPEG at 1/8 of its size) and
#      ImageMagick's `convert -resize` (best of 5 runs each, whole processes timed alike).
# Builds what it needs in build/linux; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target klavctl_prepare >/dev/null
prepare=$PWD/build/linux/klavctl_prepare
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=5

# A photograph's worth of detail: fractal clouds with grain, at 4000x3000.
convert -seed 1 -size 1000x750 plasma:fractal -resize 4000x3000! -attenuate 0.4 +noise Gaussian \
  -quality 90 "$work/photo.jpg"
# A drawing: a gradient and flat shapes.
convert -size 1200x1600 gradient:navy-teal -fill white -draw 'rectangle 100,100 1100,300' \
  -fill orange -draw 'circle 600,900 600,1300' -fill black -draw 'polygon 200,1500 600,1100 1000,1500' \
  "$work/drawing.png"

# Best wall-clock time of a command, in milliseconds.
best_ms() {
  local best=999999 start end ms
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    ((ms < best)) && best=$ms
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "PNG size (bytes): klavctl / optipng -o2 of the same pixels"
for picture in photo.jpg drawing.png; do
  "$prepare" "$work/$picture" "$work/klavctl-$picture.png"
  optipng -quiet -o2 -out "$work/optipng-$picture.png" "$work/klavctl-$picture.png"
  ours=$(stat -c %s "$work/klavctl-$picture.png")
  theirs=$(stat -c %s "$work/optipng-$picture.png")
  echo "  $picture: $ours / $theirs = $(ratio "$ours" "$theirs")x"
done

echo "Preparing a 12-megapixel JPEG for the panel (ms, best of $runs)"
ours=$(best_ms "$prepare" "$work/photo.jpg" "$work/out.png")
vips=$(best_ms vipsthumbnail "$work/photo.jpg" -s 240x320 --smartcrop centre -o "$work/vips.png")
magick=$(best_ms convert "$work/photo.jpg" -resize '240x320^' -gravity center -extent 240x320 \
  "$work/magick.png")
echo "  klavctl $ours, vipsthumbnail $vips, convert -resize $magick"
echo "  klavctl / vipsthumbnail = $(ratio "$ours" "$vips")x (goal: 1.00x at most)," \
  "klavctl / convert = $(ratio "$ours" "$magick")x"
