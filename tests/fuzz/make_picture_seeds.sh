#!/usr/bin/env bash
# Writes the seed corpus of the picture fuzz targets (tests/fuzz/corpus/picture and
# corpus/sim_screen): small pictures of every form the decoders read, and the hostile files
# that once crashed, hung or exhausted the picture road. Needs ImageMagick and python3; the
# files are committed, so this runs only when the seeds change.
set -euo pipefail
cd "$(dirname "$0")"
out=corpus/picture
rm -rf "$out" corpus/sim_screen
mkdir -p "$out"

# Every form the decoders read, a few pixels each.
base=(-size 12x8 gradient:red-blue -fill lime -draw 'rectangle 0,0 3,3')
convert "${base[@]}" "$out/rgb.png"
convert "${base[@]}" -interlace PNG "$out/interlaced.png"
convert "${base[@]}" -depth 16 "$out/rgb16.png"
convert "${base[@]}" -colors 4 -transparent lime PNG8:"$out/palette-trns.png"
convert "${base[@]}" -colorspace gray -alpha set -channel A -evaluate set 50% +channel \
  PNG32:"$out/rgba.png"
convert -size 12x8 gradient:white-black -alpha set -channel A -fx 'i/w' +channel \
  -define png:color-type=4 "$out/grey-alpha.png"
convert -size 12x8 pattern:checkerboard -monochrome "$out/mono.png"
convert "${base[@]}" -quality 90 "$out/baseline.jpg"
convert "${base[@]}" -quality 90 -interlace JPEG "$out/progressive.jpg"
convert "${base[@]}" -colorspace gray "$out/grey.jpg"
convert "${base[@]}" -colorspace CMYK "$out/cmyk.jpg"
convert "${base[@]}" -sampling-factor 4:2:0 -quality 50 "$out/subsampled.jpg"
convert "${base[@]}" -transparent lime "$out/transparent.gif"
convert "${base[@]}" -interlace GIF "$out/interlaced.gif"
# Animations, as klavctl show plays them: a second frame placed inside the canvas and disposed of.
convert -delay 10 -size 12x8 xc:red \( -size 6x4 xc:blue -repage +3+2 \) -dispose previous \
  -loop 0 "$out/animated.gif"
convert -delay 10 -size 12x8 xc:red -size 12x8 xc:blue -loop 0 "$out/animated.webp"
convert "${base[@]}" BMP3:"$out/rgb24.bmp"
convert "${base[@]}" -colors 16 -type Palette BMP3:"$out/palette4.bmp"
convert "${base[@]}" -colors 200 -type Palette BMP3:"$out/palette8.bmp"
convert -size 12x8 pattern:checkerboard -monochrome BMP3:"$out/mono.bmp"
convert "${base[@]}" -define bmp:subtype=RGB565 "$out/rgb565.bmp"
convert "${base[@]}" -alpha set -channel A -evaluate set 40% +channel BMP:"$out/argb32.bmp"
convert "${base[@]}" -quality 80 "$out/lossy.webp"
convert "${base[@]}" -define webp:lossless=true -transparent lime "$out/lossless-alpha.webp"
convert "${base[@]}" "$out/still.tiff"

python3 - "$out" <<'PY'
import struct, sys, zlib
out = sys.argv[1]

def write(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

def png(width, height, colour, depth, idat):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")

# A JPEG with an EXIF orientation of 6 ahead of a small picture.
with open(f"{out}/baseline.jpg", "rb") as f:
    jpeg = f.read()
tiff = b"II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0"
write("orientation6.jpg", jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(tiff) + 8) + b"Exif\0\0" + tiff + jpeg[2:])

# A BMP stored top down (a negative height), 24 bits.
rows = b"".join(bytes([x * 20, y * 30, 200]) * 1 for y in range(4) for x in range(4))
pixels = b"".join(rows[y * 12:(y + 1) * 12] for y in range(4))
info = struct.pack("<IiiHHIIiiII", 40, 4, -4, 1, 24, 0, len(pixels), 0, 0, 0, 0)
write("top-down.bmp", b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + info + pixels)

# The hostile files.
# 16-bit PGM, small and 64x64: the old decoder overflowed its 16-to-8-bit conversion.
write("pgm16-small.pgm", b"P5\n4 4\n65535\n" + bytes(range(32)))
write("pgm16.pgm", b"P5\n64 64\n65535\n" + bytes(i % 251 for i in range(64 * 64 * 2)))
# A run-length HDR cut at 48 bytes: the old decoder looped for ever.
hdr = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 64\n"
write("hdr-rle-truncated.hdr", (hdr + b"\x02\x02\x00\x40\x80\x01\x80\x01")[:48])
# A 153-byte HDR declaring 9600x9600: 1.47 GB for the old decoder.
hdr = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 9600 +X 9600\n"
write("hdr-153.hdr", (hdr + b"\x02\x02\x25\x80" * 40)[:153])
# A PNG declaring 100x100 whose stream inflates to 2 GB: the same flushed megabyte of zeros,
# repeated. The old decoder inflated all of it.
deflate = zlib.compressobj(9)
block = deflate.compress(bytes(1 << 20)) + deflate.flush(zlib.Z_FULL_FLUSH)
stream = deflate.compress(b"")  # the zlib header comes with the first block
first = deflate.compress(bytes(1 << 20)) + deflate.flush(zlib.Z_FULL_FLUSH)
idat = block + first * 2047 + deflate.flush()
write("png-bomb-100x100.png", png(100, 100, 2, 8, idat))
# A 40 KB GIF whose screen and frame say 10000x10000: 299 MB for the old decoder. Its codes are
# clear, 0, 0, 0 over and over at three bits, packed low bit first.
codes = [4, 0, 0, 0] * 27000
bits = 0
count = 0
data = bytearray()
for code in codes:
    bits |= code << count
    count += 3
    while count >= 8:
        data.append(bits & 0xFF)
        bits >>= 8
        count -= 8
blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
screen = b"GIF89a" + struct.pack("<HHBBB", 10000, 10000, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, 10000, 10000, 0) + b"\x02" + blocks + b"\0;"
write("gif-screen-10000.gif", screen + frame)
# Truncated files of each format the old decoder took: they uploaded as made-up pixels.
write("pnm-truncated.ppm", b"P6\n100 100\n255\n" + bytes(range(200)))
write("pgm8-truncated.pgm", b"P5\n64 64\n255\n" + bytes(100))
write("hdr-truncated.hdr", b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16 +X 16\n" + bytes(20))
write("psd-truncated.psd", b"8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x10\0\0\0\x10\0\x08\0\x03" + bytes(10))
# Found by the sim_screen target: an extended WebP header of 30 bytes, whose canvas height was
# read a byte past the end.
write("webp-vp8x-30-bytes.webp", b"RIFF\x04\0\0\0WEBPVP8X" + bytes(7) + b"\x02" + bytes(4) + b"\xda\x16")
with open(f"{out}/transparent.gif", "rb") as f:
    gif = f.read()
write("gif-truncated.gif", gif[: len(gif) - 12])
with open(f"{out}/rgb.png", "rb") as f:
    rgb = f.read()
write("png-truncated.png", rgb[: len(rgb) // 2])
write("jpeg-truncated.jpg", jpeg[: len(jpeg) * 2 // 3])
# Files that cost seconds or hundreds of megabytes within the size bounds (tests/media/
# picture_bombs.h makes the same): a 1x1 PNG behind compressed text chunks of 8 MiB each, 9 s
# of scans a progressive JPEG walks over 10000x10000 pixels, a 28-byte lossless WebP declaring
# 100 megapixels.
def seg(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
text = chunk(b"zTXt", b"c\0\0" + zlib.compress(bytes(8 * 1024 * 1024 - 1024), 9))
ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
write("png-text-chunks.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + text * 20 +
      chunk(b"IDAT", zlib.compress(b"\0\x10\x20\x30")) + chunk(b"IEND", b""))
side, blocks = 10000, 1250 * 1250
scans = b"\xff\xd8" + seg(0xDB, b"\0" + b"\1" * 64) + seg(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\1\x11\0")
scans += seg(0xC4, b"\0\1" + bytes(15) + b"\0") + seg(0xC4, b"\x10\1" + bytes(15) + b"\xe0")
scans += seg(0xDA, b"\1\1\0\0\0\0") + bytes((blocks + 7) // 8)
bits = ("0" + "1" * 14) * ((blocks + 32766) // 32767)
bits += "1" * (-len(bits) % 8)
runs = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)).replace(b"\xff", b"\xff\0")
for scan in range(1, 496):
    band, low = 1 + (scan - 1) // 14, 13 - (scan - 1) % 14
    high = 0 if low == 13 else low + 1
    scans += seg(0xDA, b"\1\1\0" + bytes([band, band, high << 4 | low])) + runs
write("jpeg-496-scans.jpg", scans + b"\xff\xd9")
header = 9999 | 9999 << 14 | sum(1 << (35 + 4 * code) for code in range(5))
vp8l = b"\x2f" + header.to_bytes(7, "little")
write("webp-lossless-100mp.webp", b"RIFF" + struct.pack("<I", 12 + len(vp8l)) + b"WEBPVP8L" +
      struct.pack("<I", len(vp8l)) + vp8l)
PY

# The simulated screen decodes the same files.
cp -r "$out" corpus/sim_screen
ls "$out" | wc -l
