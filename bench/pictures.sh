#!/usr/bin/env bash
# klavctl's picture preparation against other tools doing the same job:
#   1. the size of klavctl's PNG against what `optipng -o7` makes of the same pixels, for a
#      photograph and for drawn pictures (flat colours and a gradient, a dashboard of text and
#      bars, a line chart);
#   2. the time to turn a 12-megapixel JPEG into the panel's 240x320 picture (fill and crop)
#      against `vipsthumbnail` (goal: 1.0x at most for the decoding and fitting; both decode the
#      JPEG at 1/8 of its size) and ImageMagick's `convert -resize` (best of 5 runs each, whole
#      processes timed alike; klavctl also without its PNG encoding, which aims at size);
#   3. the same for the photograph as WebP, PNG, GIF and BMP, every other format vipsthumbnail
#      takes (goal: klavctl ahead of it on each, its PNG encoding included);
#   4. the same for a 1920x1080 drawing (a screenshot's windows, text and flat colours) in the
#      smallest mode (goal: 1.5x `vipsthumbnail` at most);
#   5. the Python package's road for a 12-megapixel Pillow image against the C call on the same
#      pixels (goal: 1.15x at most), and for a JPEG Pillow opened against the C call on its file
#      (medians of 5 calls in one process; needs Pillow and NumPy).
# Builds what it needs in build/linux; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target klavctl_prepare klav_media >/dev/null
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
# What dashboards are made of, drawn at the panel's size: text, flat colours, a chart.
# A 1920x1080 screenshot: a desktop, two windows with title bars, lines of text, a chart.
text_lines=()
for i in $(seq 10 44); do
  text_lines+=(-draw "text 100,$((i * 22 - 90)) 'line $i: the quick brown fox jumps over the lazy dog 0123456789'")
done
convert -size 1920x1080 xc:'#2d3e50' -fill '#ecf0f1' -draw 'rectangle 80,60 1100,900' \
  -fill '#34495e' -draw 'rectangle 80,60 1100,100' -fill white -font DejaVu-Sans -pointsize 20 \
  -draw "text 96,88 'report.txt - Editor'" -fill '#2c3e50' -font DejaVu-Sans-Mono -pointsize 16 \
  "${text_lines[@]}" -fill white -draw 'rectangle 1180,200 1860,760' -fill '#16a085' \
  -draw 'rectangle 1180,200 1860,240' -stroke '#e74c3c' -strokewidth 3 -fill none \
  -draw 'polyline 1200,700 1300,600 1400,650 1500,450 1600,500 1700,300 1840,350' \
  "$work/screenshot.png"
convert -size 240x320 xc:white -fill '#1e3a5f' -draw 'rectangle 0,0 240,40' -fill white \
  -font DejaVu-Sans -pointsize 18 -draw "text 10,28 'CPU 42%  GPU 61C'" \
  -fill '#e74c3c' -draw 'rectangle 20,200 50,300' -fill '#2ecc71' -draw 'rectangle 70,150 100,300' \
  -fill '#3498db' -draw 'rectangle 120,100 150,300' -fill black -pointsize 12 \
  -draw "text 10,70 'Memory 7.8 / 16 GiB'" -draw "text 10,90 'Disk 412 MB/s'" "$work/dashboard.png"
convert -size 240x320 xc:black -fill '#00ff00' -font DejaVu-Sans-Mono -pointsize 14 \
  -draw "text 5,20 'load 0.42 0.38 0.30'" -stroke '#00aa00' -fill none \
  -draw 'polyline 5,300 30,250 60,270 90,200 120,220 150,150 180,170 210,120 235,140' \
  "$work/chart.png"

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

echo "PNG size (bytes): klavctl / optipng -o7 of the same pixels"
for picture in photo.jpg drawing.png dashboard.png chart.png; do
  "$prepare" "$work/$picture" "$work/klavctl-$picture.png"
  # -force writes optipng's best even where it is larger than klavctl's file.
  optipng -quiet -force -o7 -out "$work/optipng-$picture.png" "$work/klavctl-$picture.png"
  ours=$(stat -c %s "$work/klavctl-$picture.png")
  theirs=$(stat -c %s "$work/optipng-$picture.png")
  echo "  $picture: $ours / $theirs = $(ratio "$ours" "$theirs")x"
done

echo "Preparing a 12-megapixel JPEG for the panel (ms, best of $runs)"
fitted=$(best_ms "$prepare" --pixels "$work/photo.jpg")
ours=$(best_ms "$prepare" "$work/photo.jpg" "$work/out.png")
vips=$(best_ms vipsthumbnail "$work/photo.jpg" -s 240x320 --smartcrop centre -o "$work/vips.png")
magick=$(best_ms convert "$work/photo.jpg" -resize '240x320^' -gravity center -extent 240x320 \
  "$work/magick.png")
echo "  klavctl decoding and fitting $fitted, with its PNG encoding $ours;" \
  "vipsthumbnail $vips, convert -resize $magick"
echo "  decoding and fitting / vipsthumbnail = $(ratio "$fitted" "$vips")x (goal: 1.00x at most)"
echo "  klavctl / vipsthumbnail = $(ratio "$ours" "$vips")x, klavctl / convert = $(ratio "$ours" "$magick")x"

echo "Preparing the 12-megapixel photograph in each other format (ms, best of $runs)"
convert "$work/photo.jpg" -quality 90 "$work/photo.webp"
convert "$work/photo.jpg" "$work/photo.png"
convert "$work/photo.jpg" "$work/photo.gif"
convert "$work/photo.jpg" "$work/photo.bmp"
for picture in photo.webp photo.png photo.gif photo.bmp; do
  fitted=$(best_ms "$prepare" --pixels "$work/$picture")
  ours=$(best_ms "$prepare" "$work/$picture" "$work/out.png")
  vips=$(best_ms vipsthumbnail "$work/$picture" -s 240x320 --smartcrop centre -o "$work/vips.png")
  echo "  $picture: klavctl decoding and fitting $fitted, with its PNG encoding $ours;" \
    "vipsthumbnail $vips: $(ratio "$ours" "$vips")x (goal: 1.00x at most)"
done

echo "Preparing a 1920x1080 drawing for the panel, smallest mode (ms, best of $runs)"
fitted=$(best_ms "$prepare" --pixels "$work/screenshot.png")
ours=$(best_ms "$prepare" "$work/screenshot.png" "$work/out.png")
vips=$(best_ms vipsthumbnail "$work/screenshot.png" -s 240x320 --smartcrop centre -o "$work/vips.png")
echo "  klavctl decoding and fitting $fitted, with its PNG encoding $ours; vipsthumbnail $vips"
echo "  klavctl / vipsthumbnail = $(ratio "$ours" "$vips")x (goal: 1.50x at most)," \
  "decoding and fitting / vipsthumbnail = $(ratio "$fitted" "$vips")x"

echo "The Python package on a 12-megapixel picture (ms, median of $runs calls)"
PYTHONPATH=$PWD/python LD_LIBRARY_PATH=$PWD/build/linux/media /usr/bin/python3 - "$work/photo.jpg" "$runs" <<'PY'
import statistics, sys, time
import numpy
from PIL import Image
from klav import media

path, runs = sys.argv[1], int(sys.argv[2])

def median_ms(call):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return 1000 * statistics.median(times)

decoded = Image.open(path)
decoded.load()
pixels = numpy.asarray(decoded)
c_pixels = median_ms(lambda: media.prepare_picture(pixels, 240, 320))
pillow = median_ms(lambda: media.prepare_picture(decoded, 240, 320))
c_file = median_ms(lambda: media.prepare_picture(path, 240, 320))
opened = median_ms(lambda: media.prepare_picture(Image.open(path), 240, 320))
print(f"  a decoded Pillow image {pillow:.1f}, the C call on its pixels {c_pixels:.1f}:"
      f" {pillow / c_pixels:.2f}x (goal: 1.15x at most)")
print(f"  a JPEG Pillow opened {opened:.1f}, the C call on its file {c_file:.1f}:"
      f" {opened / c_file:.2f}x")
PY
