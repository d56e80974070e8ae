// Pictures decoded and prepared from fixtures made in memory, checked on their pixels. The same
// program runs natively (libpng, libjpeg-turbo, giflib, our BMP reader) and under Wine (the
// imaging component): the lossless fixtures must give the same pixels on both.
#include <gtest/gtest.h>
#include <zlib.h>
#ifndef _WIN32
#include <webp/encode.h>
#endif

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "media/decode.h"
#include "media/fit.h"
#include "media/picture_prep.h"
#include "picture_bombs.h"
#include "picture_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

constexpr long long kToolPixels = 100'000'000;
constexpr int kScreenSide = 4096;
const media::DecodeBounds kToolBounds{kToolPixels, 0, 0, 0};
const media::DecodeBounds kScreenBounds{static_cast<long long>(kScreenSide) * kScreenSide,
                                        kScreenSide, 0, 0};

void Append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}
void Be32(Bytes& to, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<std::uint8_t>(v >> shift));
}
void Le16(Bytes& to, std::uint32_t v) {
  to.push_back(static_cast<std::uint8_t>(v));
  to.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Le32(Bytes& to, std::uint32_t v) {
  Le16(to, v & 0xFFFF);
  Le16(to, v >> 16);
}

// ---- PNG, written chunk by chunk.
void Chunk(Bytes& png, const char* type, const Bytes& body) {
  Be32(png, static_cast<std::uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  Append(typed, body);
  Append(png, typed);
  Be32(png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

struct PngLayout {
  std::uint32_t width, height;
  std::uint8_t depth, colour;
  Bytes rows;  // filter byte 0 ahead of each row, as stored
  Bytes palette = {}, transparency = {};
  bool interlaced = false;
  Bytes idat = {};  // when set, the stream as given
};

Bytes Png(const PngLayout& layout) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Be32(header, layout.width);
  Be32(header, layout.height);
  Append(header, Bytes{layout.depth, layout.colour, 0, 0,
                       layout.interlaced ? std::uint8_t{1} : std::uint8_t{0}});
  Chunk(png, "IHDR", header);
  if (!layout.palette.empty()) Chunk(png, "PLTE", layout.palette);
  if (!layout.transparency.empty()) Chunk(png, "tRNS", layout.transparency);
  Chunk(png, "IDAT", layout.idat.empty() ? Deflate(layout.rows) : layout.idat);
  Chunk(png, "IEND", {});
  return png;
}

// Rows of `bytes_per_pixel`-byte pixels, each row led by filter byte 0.
Bytes Rows(int width, int height, int bytes_per_pixel, const Bytes& pixels) {
  Bytes rows;
  std::size_t stride = static_cast<std::size_t>(width) * bytes_per_pixel;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), pixels.begin() + static_cast<long>(y * stride),
                pixels.begin() + static_cast<long>((y + 1) * stride));
  }
  return rows;
}

// The seven Adam7 passes of an 8-bit RGB picture, each its own run of filtered rows.
Bytes InterlacedRows(int width, int height, const Bytes& rgb) {
  const int x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
  const int dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
  Bytes rows;
  for (int pass = 0; pass < 7; ++pass) {
    if (x0[pass] >= width) continue;
    for (int y = y0[pass]; y < height; y += dy[pass]) {
      rows.push_back(0);
      for (int x = x0[pass]; x < width; x += dx[pass])
        for (int c = 0; c < 3; ++c)
          rows.push_back(rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
    }
  }
  return rows;
}

// ---- BMP: a 14-byte file header, a 40- or 124-byte information header, palette, rows.
Bytes Bmp(int width, int height, int bits, std::uint32_t compression, const Bytes& extra,
          const Bytes& rows, std::uint32_t header = 40) {
  Bytes info;
  Le32(info, header);
  Le32(info, static_cast<std::uint32_t>(width));
  Le32(info, static_cast<std::uint32_t>(height));
  Le16(info, 1);
  Le16(info, static_cast<std::uint32_t>(bits));
  Le32(info, compression);
  Le32(info, static_cast<std::uint32_t>(rows.size()));
  Le32(info, 0);
  Le32(info, 0);
  // A palette (4 bytes an entry) names its own length.
  Le32(info, bits <= 8 ? static_cast<std::uint32_t>(extra.size() / 4) : 0);
  Le32(info, 0);
  info.resize(header, 0);
  // Masks of a long header sit inside it, from byte 40.
  if (header > 40) std::copy(extra.begin(), extra.end(), info.begin() + 40);
  Bytes bmp = {'B', 'M'};
  std::uint32_t offset = 14 + header + (header > 40 ? 0 : static_cast<std::uint32_t>(extra.size()));
  Le32(bmp, offset + static_cast<std::uint32_t>(rows.size()));
  Le32(bmp, 0);
  Le32(bmp, offset);
  Append(bmp, info);
  if (header == 40) Append(bmp, extra);
  Append(bmp, rows);
  return bmp;
}

struct Lossless {
  const char* name;
  Bytes file;
  int width, height, channels;
  Bytes pixels;
};

std::vector<Lossless> LosslessFixtures() {
  std::vector<Lossless> cases;
  // 3x2 RGB, every channel distinct.
  const Bytes rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 255, 0, 128, 1, 2, 3, 250, 251, 252};
  cases.push_back({"rgb png", Png({3, 2, 8, 2, Rows(3, 2, 3, rgb)}), 3, 2, 3, rgb});
  // The same at 16 bits, each sample v * 257 so that any rounding to 8 bits gives v.
  Bytes wide;
  for (std::uint8_t v : rgb) Append(wide, Bytes{v, v});
  cases.push_back({"16-bit png", Png({3, 2, 16, 2, Rows(3, 2, 6, wide)}), 3, 2, 3, rgb});
  // 9x9 interlaced: every pass holds pixels.
  Bytes big;
  for (int i = 0; i < 9 * 9 * 3; ++i) big.push_back(static_cast<std::uint8_t>(i * 7));
  PngLayout interlaced{9, 9, 8, 2, InterlacedRows(9, 9, big)};
  interlaced.interlaced = true;
  cases.push_back({"interlaced png", Png(interlaced), 9, 9, 3, big});
  // Grey with alpha: opaque, clear, half.
  const Bytes grey_alpha = {200, 255, 100, 0, 50, 128};
  cases.push_back({"grey-alpha png",
                   Png({3, 1, 8, 4, Rows(3, 1, 2, grey_alpha)}),
                   3,
                   1,
                   4,
                   {200, 200, 200, 255, 100, 100, 100, 0, 50, 50, 50, 128}});
  // 1-bit grey: one byte holds eight pixels.
  cases.push_back(
      {"1-bit grey png", Png({8, 1, 1, 0, {0, 0xA5}}), 8, 1, 3, {255, 255, 255, 0,   0,   0,
                                                                 255, 255, 255, 0,   0,   0,
                                                                 0,   0,   0,   255, 255, 255,
                                                                 0,   0,   0,   255, 255, 255}});
  // A palette whose second entry is clear and third half clear.
  PngLayout palette{3, 1, 8, 3, {0, 0, 1, 2}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 0, 128}};
  cases.push_back({"palette png with transparency",
                   Png(palette),
                   3,
                   1,
                   4,
                   {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128}});
  // 24-bit BMP, bottom up: rows of 3 pixels padded to 12 bytes, stored blue, green, red.
  const Bytes bmp24 = {128, 0,  255, 3,  2,  1,  252, 251, 250, 0, 0, 0,
                       30,  20, 10,  60, 50, 40, 90,  80,  70,  0, 0, 0};
  cases.push_back({"24-bit bmp", Bmp(3, 2, 24, 0, {}, bmp24), 3, 2, 3, rgb});
  // The same stored top down.
  const Bytes top_down = {30,  20, 10,  60, 50, 40, 90,  80,  70,  0, 0, 0,
                          128, 0,  255, 3,  2,  1,  252, 251, 250, 0, 0, 0};
  cases.push_back({"top-down bmp", Bmp(3, -2, 24, 0, {}, top_down), 3, 2, 3, rgb});
  // 8 bits through a palette of blue, green, red, reserved.
  const Bytes palette8 = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
  cases.push_back({"8-bit bmp",
                   Bmp(3, 1, 8, 0, palette8, {2, 1, 0, 0}),
                   3,
                   1,
                   3,
                   {255, 0, 0, 0, 255, 0, 0, 0, 255}});
  // 32 bits with an alpha mask in a version-5 header.
  Bytes masks;
  for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Le32(masks, mask);
  cases.push_back({"32-bit bmp with alpha",
                   Bmp(2, 1, 32, 3, masks, {30, 20, 10, 255, 60, 50, 40, 0}, 124),
                   2,
                   1,
                   4,
                   {10, 20, 30, 255, 40, 50, 60, 0}});
  cases.push_back({"still gif",
                   Bytes(std::begin(fixtures::kStillGif), std::end(fixtures::kStillGif)),
                   4,
                   2,
                   4,
                   {255, 0,   0,   255, 0, 255, 0, 255, 0,   0, 255, 255, 0, 0,   0, 0,
                    255, 255, 255, 255, 0, 0,   0, 255, 255, 0, 0,   255, 0, 255, 0, 255}});
  return cases;
}

// A clear pixel's colour is never seen: only its alpha counts.
Bytes Seen(Bytes pixels, int channels) {
  if (channels == 4)
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
      if (pixels[i + 3] == 0) std::memset(&pixels[i], 0, 3);
  return pixels;
}

TEST(Decode, LosslessPicturesGiveTheirExactPixels) {
  for (const Lossless& c : LosslessFixtures()) {
    media::DecodedPicture picture;
    std::string error;
    ASSERT_EQ(media::DecodePicture(c.file, kToolBounds, picture, error),
              media::DecodeResult::Decoded)
        << c.name << ": " << error;
    EXPECT_EQ(picture.width, c.width) << c.name;
    EXPECT_EQ(picture.height, c.height) << c.name;
    ASSERT_EQ(picture.channels, c.channels) << c.name;
    Bytes pixels(picture.pixels.data(), picture.pixels.data() + picture.pixels.size());
    EXPECT_EQ(Seen(pixels, c.channels), Seen(c.pixels, c.channels)) << c.name;
  }
}

// ---- Files that crashed, hung or exhausted the old decoder, and their neighbours.
Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A PNG declaring 100x100 whose stream inflates to 2 GB: one flushed megabyte of zeros repeated.
Bytes PngBomb() {
  z_stream z{};
  deflateInit(&z, 9);
  Bytes zeros(1u << 20), block(1u << 16), header_and_first;
  auto run = [&](Bytes& out, int flush) {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    do {
      z.next_out = block.data();
      z.avail_out = static_cast<uInt>(block.size());
      deflate(&z, flush);
      out.insert(out.end(), block.begin(), block.end() - z.avail_out);
    } while (z.avail_out == 0);
  };
  run(header_and_first, Z_FULL_FLUSH);
  Bytes repeated;
  run(repeated, Z_FULL_FLUSH);
  deflateEnd(&z);
  Bytes idat = header_and_first;
  for (int i = 0; i < 2047; ++i) Append(idat, repeated);
  PngLayout layout{100, 100, 8, 2, {}};
  layout.idat = idat;
  return Png(layout);
}

// A GIF whose screen and frame say width x height (or the frame frameSide a side), with a
// little image data.
Bytes GifOf(int width, int height, bool cut, int frameSide = 0) {
  Bytes gif = Text("GIF89a");
  Le16(gif, static_cast<std::uint32_t>(width));
  Le16(gif, static_cast<std::uint32_t>(height));
  Append(gif, Bytes{0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});
  Le16(gif, static_cast<std::uint32_t>(frameSide ? frameSide : width));
  Le16(gif, static_cast<std::uint32_t>(frameSide ? frameSide : height));
  Append(gif, Bytes{0, 2, 2, 0x44, 0x01});
  if (!cut) Append(gif, Bytes{0, ';'});
  return gif;
}

Bytes PngOfSize(std::uint32_t width, std::uint32_t height) {
  return Png({width, height, 8, 0, Bytes(static_cast<std::size_t>(width + 1) * height, 0)});
}

// A grey PNG header declaring width x height, with a stream far too short for it.
Bytes PngHeader(std::uint32_t width, std::uint32_t height) {
  PngLayout layout{width, height, 8, 0, {}};
  layout.idat = Deflate({0});
  return Png(layout);
}

// The JPEG with its frame's declared size changed (height, then width, big-endian).
Bytes JpegDeclaring(Bytes jpeg, std::uint32_t width, std::uint32_t height) {
  for (std::size_t at = 2; at + 9 <= jpeg.size(); ++at)
    if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2)) {
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  return jpeg;
}

// An extended WebP whose canvas is width x height, with no image behind it.
Bytes WebpCanvas(std::uint32_t width, std::uint32_t height) {
  Bytes webp = Text("RIFF");
  Append(webp, {22, 0, 0, 0});
  Append(webp, Text("WEBPVP8X"));
  Append(webp, {10, 0, 0, 0, 0, 0, 0, 0});
  for (std::uint32_t side : {width - 1, height - 1})
    Append(webp, {static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side >> 8),
                  static_cast<std::uint8_t>(side >> 16)});
  return webp;
}

TEST(Decode, HostileFilesAreRefusedWithOneSentence) {
  Bytes jpeg(std::begin(fixtures::kQuadrantsJpeg), std::end(fixtures::kQuadrantsJpeg));
  Bytes gif(std::begin(fixtures::kStillGif), std::end(fixtures::kStillGif));
  Bytes rgb = PngOfSize(4, 4);
  struct Case {
    const char* name;
    Bytes file;
    media::DecodeResult result;
    const char* says;
  };
  const Case cases[] = {
      {"16-bit PGM", Text("P5\n4 4\n65535\n"s + std::string(32, '\x7f')),
       media::DecodeResult::Unsupported, "PNM file, a format klav does not read"},
      {"truncated 8-bit PGM", Text("P5\n64 64\n255\n"s + std::string(100, '\0')),
       media::DecodeResult::Unsupported, "PNM"},
      {"truncated PNM", Text("P6\n100 100\n255\n"s + std::string(200, '\x10')),
       media::DecodeResult::Unsupported, "PNM"},
      {"48-byte run-length HDR",
       Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 64\n\x02\x02"s),
       media::DecodeResult::Unsupported, "Radiance HDR file"},
      {"HDR declaring 9600x9600",
       Text("#?RADIANCE\n\n-Y 9600 +X 9600\n"s + std::string(120, '\x02')),
       media::DecodeResult::Unsupported, "Radiance HDR"},
      {"truncated PSD", Text("8BPS\0\x01\0\0\0\0\0\0\0\x03"s), media::DecodeResult::Unsupported,
       "PSD file"},
      {"2 MB PNG declaring 100x100", PngBomb(), media::DecodeResult::Damaged,
       "more compressed data than its pixels need"},
      {"GIF of 10000x10000 with little data", GifOf(10000, 10000, false),
       media::DecodeResult::Damaged, "GIF file"},
      {"truncated GIF", Bytes(gif.begin(), gif.end() - 10), media::DecodeResult::Damaged,
       "truncated GIF"},
      {"GIF cut inside its frame", GifOf(8, 8, true), media::DecodeResult::Damaged,
       "truncated GIF"},
      {"truncated PNG", Bytes(rgb.begin(), rgb.end() - 20), media::DecodeResult::Damaged,
       "truncated PNG"},
      {"PNG without IEND", Bytes(rgb.begin(), rgb.end() - 12), media::DecodeResult::Damaged,
       "truncated PNG"},
      {"truncated JPEG", Bytes(jpeg.begin(), jpeg.end() - 40), media::DecodeResult::Damaged,
       "truncated JPEG"},
      {"BMP cut in its pixels", Bmp(4, 4, 24, 0, {}, Bytes(40, 0)), media::DecodeResult::Damaged,
       "truncated BMP"},
      {"run-length BMP", Bmp(4, 4, 8, 1, Bytes(16, 0), Bytes(64, 0)), media::DecodeResult::Damaged,
       "compressed BMP"},
      {"PNG of 0x0 pixels", PngHeader(0, 0), media::DecodeResult::Damaged, "empty picture"},
      {"BMP of 0x4 pixels", Bmp(0, 4, 24, 0, {}, {}), media::DecodeResult::Damaged,
       "empty picture"},
      {"PNG a row over 100 megapixels", PngHeader(10'000, 10'001), media::DecodeResult::TooLarge,
       "is 10000x10001 pixels, more than 100 megapixels"},
      {"GIF a column over 100 megapixels", GifOf(10'001, 10'000, false),
       media::DecodeResult::TooLarge, "more than 100 megapixels"},
      {"JPEG a row over 100 megapixels", JpegDeclaring(jpeg, 10'000, 10'001),
       media::DecodeResult::TooLarge, "is 10000x10001 pixels, more than 100 megapixels"},
      {"WebP canvas a row over 100 megapixels", WebpCanvas(10'000, 10'001),
       media::DecodeResult::TooLarge, "is 10000x10001 pixels, more than 100 megapixels"},
      {"plain text", Text("hello, world\n"), media::DecodeResult::NotPicture, "not a picture"},
      {"truncated WebP", Text("RIFF\x64\0\0\0WEBPVP8 \x58\0\0\0"s + std::string(8, '\0')),
       media::DecodeResult::Damaged, "truncated WebP"},
      {"TIFF", Text("II*\0\x08\0\0\0"s), media::DecodeResult::Unsupported, "TIFF"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    if (std::string(c.name) == "TIFF") continue;  // the imaging component reads TIFF
#endif
    media::DecodedPicture picture;
    std::string error;
    EXPECT_EQ(media::DecodePicture(c.file, kToolBounds, picture, error), c.result) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(picture.pixels.size(), 0u) << c.name;
  }
}

// The simulated screen's bound: 4096 a side is drawn, one pixel more is not decoded.
TEST(Decode, ScreenBoundIsFourThousandNinetySixASide) {
  media::DecodedPicture picture;
  std::string error;
  EXPECT_EQ(media::DecodePicture(PngOfSize(4096, 1), kScreenBounds, picture, error),
            media::DecodeResult::Decoded)
      << error;
  EXPECT_EQ(media::DecodePicture(PngOfSize(4097, 1), kScreenBounds, picture, error),
            media::DecodeResult::TooLarge);
  EXPECT_NE(error.find("more than 4096 pixels a side"), std::string::npos) << error;
  EXPECT_EQ(media::DecodePicture(GifOf(1, 4097, false), kScreenBounds, picture, error),
            media::DecodeResult::TooLarge);
}

// Only a GIF's first frame is decoded: a logical screen far larger than the frame decides
// nothing, and a frame too large is refused with its own size.
TEST(Decode, AGifIsMeasuredByItsFrameNotItsScreen) {
  media::DecodedPicture still;
  std::string error;
  Bytes gif(std::begin(fixtures::kStillGif), std::end(fixtures::kStillGif));
  ASSERT_EQ(media::DecodePicture(gif, kToolBounds, still, error), media::DecodeResult::Decoded);
  Bytes screen = gif;
  for (int at : {6, 8}) screen[at] = 0x20, screen[at + 1] = 0x4E;  // 20000
  media::DecodedPicture picture;
  ASSERT_EQ(media::DecodePicture(screen, kToolBounds, picture, error), media::DecodeResult::Decoded)
      << error;
  EXPECT_EQ(picture.width, still.width);
  EXPECT_EQ(picture.height, still.height);
  EXPECT_EQ(media::DecodePicture(GifOf(2, 2, false, 10001), kToolBounds, picture, error),
            media::DecodeResult::TooLarge);
  EXPECT_NE(error.find("is 10001x10001 pixels, more than 100 megapixels"), std::string::npos)
      << error;
}

#ifndef _WIN32
// WebP natively through libwebp: lossless fixtures, made by its encoder, come back exactly.
TEST(Decode, LosslessWebpGivesItsExactPixels) {
  const Bytes rgba = {10,  20, 30,  255, 40, 50, 60, 0,   70,  80,  90,  128,
                      255, 0,  128, 255, 1,  2,  3,  255, 250, 251, 252, 255};
  Bytes rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  for (bool alpha : {false, true}) {
    std::uint8_t* encoded = nullptr;
    std::size_t size = alpha ? WebPEncodeLosslessRGBA(rgba.data(), 3, 2, 12, &encoded)
                             : WebPEncodeLosslessRGB(rgb.data(), 3, 2, 9, &encoded);
    ASSERT_GT(size, 0u);
    Bytes file(encoded, encoded + size);
    WebPFree(encoded);
    media::DecodedPicture picture;
    std::string error;
    ASSERT_EQ(media::DecodePicture(file, kToolBounds, picture, error), media::DecodeResult::Decoded)
        << error;
    ASSERT_EQ(picture.channels, alpha ? 4 : 3);
    Bytes pixels(picture.pixels.data(), picture.pixels.data() + picture.pixels.size());
    EXPECT_EQ(Seen(pixels, picture.channels), Seen(alpha ? rgba : rgb, picture.channels));
    file.resize(file.size() - 4);
    EXPECT_EQ(media::DecodePicture(file, kToolBounds, picture, error),
              media::DecodeResult::Damaged);
    EXPECT_NE(error.find("truncated WebP"), std::string::npos) << error;
  }
}

// libjpeg-turbo decodes at the smallest of 1/8, 1/4, 1/2 and 1 whose sides cover the size asked.
TEST(Decode, JpegDecodesAtTheSmallestScaleThatCovers) {
  Bytes jpeg(std::begin(fixtures::kQuadrantsJpeg), std::end(fixtures::kQuadrantsJpeg));
  struct Case {
    int coverWidth, coverHeight, width, height;
  };
  const Case cases[] = {{0, 0, 2, 1}, {2, 1, 2, 1},  {3, 1, 4, 2},
                        {2, 3, 8, 4}, {9, 1, 16, 8}, {17, 9, 16, 8}};
  for (const Case& c : cases) {
    media::DecodedPicture picture;
    std::string error;
    ASSERT_EQ(
        media::DecodePicture(jpeg, {kToolPixels, 0, c.coverWidth, c.coverHeight}, picture, error),
        media::DecodeResult::Decoded)
        << error;
    EXPECT_EQ(picture.width, c.width) << c.coverWidth << "x" << c.coverHeight;
    EXPECT_EQ(picture.height, c.height) << c.coverWidth << "x" << c.coverHeight;
  }
}
#endif

// Files that cost seconds or hundreds of megabytes within the size bounds are refused by a
// budget, or their costly parts skipped, in milliseconds. The ceilings are budgets, far above
// what the decode takes now and far below what it took before (12 s and 9 s).
TEST(Decode, BombsStayWithinTheirBudgets) {
  auto cpuSeconds = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
  double start = cpuSeconds();
  media::DecodedPicture picture;
  std::string error;
  ASSERT_EQ(media::DecodePicture(bombs::PngOfTextChunks(375), kToolBounds, picture, error),
            media::DecodeResult::Decoded)
      << error;
  EXPECT_EQ(Bytes(picture.pixels.data(), picture.pixels.data() + 3), (Bytes{16, 32, 48}));
  EXPECT_LT(cpuSeconds() - start, 2.0) << "375 text chunks of 8 MiB each were inflated";
#ifndef _WIN32
  struct Case {
    const char* name;
    Bytes file;
    const char* says;
  };
  const Case refused[] = {
      {"496 scans over 10000x10000", bombs::JpegOfScans(10000, 496),
       "is a JPEG of 10000x10000 pixels in 496 scans, more work than klav gives one picture"},
      {"41 scans over 10000x10000", bombs::JpegOfScans(10000, 41), "in 41 scans"},
      {"lossless WebP of 100 megapixels", bombs::LosslessWebp(10000, 10000),
       "is a lossless WebP of 10000x10000 pixels, more than klav decodes in 256 MB"},
      {"lossless WebP a row over 256 MB", bombs::LosslessWebp(8192, 8193), "8192x8193"},
  };
  for (const Case& c : refused) {
    start = cpuSeconds();
    EXPECT_EQ(media::DecodePicture(c.file, kToolBounds, picture, error),
              media::DecodeResult::TooLarge)
        << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_LT(cpuSeconds() - start, 0.5) << c.name;
  }
  // Many scans over a small picture are no bomb: 496 over 1000x1000 are decoded, mid grey.
  ASSERT_EQ(media::DecodePicture(bombs::JpegOfScans(1000, 496), {kToolPixels, 0, 1000, 1000},
                                 picture, error),
            media::DecodeResult::Decoded)
      << error;
  EXPECT_EQ(picture.width, 1000);
  EXPECT_EQ(picture.pixels.data()[0], 128);
#endif
}

#ifndef _WIN32
// A WebP larger than the size asked for is decoded scaled, to the smallest size of its shape
// that covers it, by libwebp itself.
TEST(Decode, WebpDecodesScaledToTheSizeThatCovers) {
  constexpr int kWidth = 960, kHeight = 640;
  Bytes rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
  std::uint8_t* encoded = nullptr;
  std::size_t size = WebPEncodeRGB(rgb.data(), kWidth, kHeight, kWidth * 3, 90, &encoded);
  ASSERT_GT(size, 0u);
  Bytes file(encoded, encoded + size);
  WebPFree(encoded);
  struct Case {
    int coverWidth, coverHeight, width, height;
  };
  const Case cases[] = {{0, 0, 960, 640},     {240, 320, 480, 320}, {320, 240, 360, 240},
                        {960, 640, 960, 640}, {2000, 10, 960, 640}, {1, 1, 2, 1}};
  for (const Case& c : cases) {
    media::DecodedPicture picture;
    std::string error;
    ASSERT_EQ(
        media::DecodePicture(file, {kToolPixels, 0, c.coverWidth, c.coverHeight}, picture, error),
        media::DecodeResult::Decoded)
        << error;
    EXPECT_EQ(picture.width, c.width) << c.coverWidth << "x" << c.coverHeight;
    EXPECT_EQ(picture.height, c.height) << c.coverWidth << "x" << c.coverHeight;
    const std::uint8_t* middle =
        picture.pixels.data() +
        (static_cast<std::size_t>(picture.height / 2) * picture.width + picture.width / 2) * 3;
    EXPECT_NEAR(middle[0], 200, 6);
    EXPECT_NEAR(middle[1], 100, 6);
    EXPECT_NEAR(middle[2], 50, 6);
  }
}
#endif

// ---- Preparation: EXIF orientation and transparency, on pixels.
std::string Named(const media::Picture& p, int x, int y) {
  const std::uint8_t* c = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
  auto high = [](int v) { return v > 190; };
  auto low = [](int v) { return v < 70; };
  if (high(c[0]) && low(c[1]) && low(c[2])) return "red";
  if (low(c[0]) && high(c[1]) && low(c[2])) return "lime";
  if (low(c[0]) && low(c[1]) && high(c[2])) return "blue";
  if (high(c[0]) && high(c[1]) && high(c[2])) return "white";
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// The quadrant JPEG with an EXIF block naming `orientation`, in either byte order.
Bytes Oriented(int orientation, bool little) {
  Bytes tiff = little ? Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0}
                      : Bytes{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1};
  Append(tiff, little ? Bytes{static_cast<std::uint8_t>(orientation), 0, 0, 0}
                      : Bytes{0, static_cast<std::uint8_t>(orientation), 0, 0});
  Append(tiff, Bytes{0, 0, 0, 0});
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0, static_cast<std::uint8_t>(2 + 6 + tiff.size())};
  Append(jpeg, Text("Exif"s + '\0' + '\0'));
  Append(jpeg, tiff);
  jpeg.insert(jpeg.end(), std::begin(fixtures::kQuadrantsJpeg) + 2,
              std::end(fixtures::kQuadrantsJpeg));
  return jpeg;
}

TEST(Prepare, EveryExifOrientationStandsUpright) {
  // The stored picture: red top left, lime top right, blue bottom left, white bottom right. Each
  // row: the corners upright (top left, top right, bottom left, bottom right).
  const char* const upright[9][4] = {
      {},
      {"red", "lime", "blue", "white"},  // as stored
      {"lime", "red", "white", "blue"},  // mirrored left to right
      {"white", "blue", "lime", "red"},  // turned half round
      {"blue", "white", "red", "lime"},  // mirrored top to bottom
      {"red", "blue", "lime", "white"},  // mirrored along the main diagonal
      {"blue", "red", "white", "lime"},  // turned a quarter clockwise
      {"white", "lime", "blue", "red"},  // mirrored along the other diagonal
      {"lime", "white", "red", "blue"},  // turned a quarter anticlockwise
  };
  for (bool little : {true, false}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      bool portrait = orientation >= 5;
      int w = portrait ? 16 : 32, h = portrait ? 32 : 16;
      media::Picture picture;
      std::string error;
      ASSERT_TRUE(media::PreparePicture(Oriented(orientation, little),
                                        {w, h, media::Fit::Stretch, {}}, picture, error))
          << error;
      ASSERT_EQ(picture.width, w);
      ASSERT_EQ(picture.height, h);
      const int in = 3;
      std::string corners[4] = {Named(picture, in, in), Named(picture, w - 1 - in, in),
                                Named(picture, in, h - 1 - in),
                                Named(picture, w - 1 - in, h - 1 - in)};
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], upright[orientation][i])
            << "orientation " << orientation << (little ? " II" : " MM") << " corner " << i;
    }
  }
}

// Transparent pixels show the background, half-transparent ones a mix; the hex background has
// three different channels so that a channel swapped or dropped shows.
TEST(Prepare, TransparencyIsLaidOverTheBackground) {
  media::Rgb background;
  ASSERT_TRUE(media::ParseColour("#1A5F9C", background));
  ASSERT_EQ(background.r, 0x1A);
  ASSERT_EQ(background.g, 0x5F);
  ASSERT_EQ(background.b, 0x9C);
  // Four bands of 8x8, in grey-with-alpha and through a palette: opaque white, clear,
  // half-clear black, opaque black. Sampled at the bands' centres, clear of resampling's blur.
  constexpr int kBand = 8, kWidth = 4 * kBand;
  const std::uint8_t grey_alpha[4][2] = {{255, 255}, {0, 0}, {0, 128}, {0, 255}};
  Bytes grey_pixels, indices;
  for (int y = 0; y < kBand; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Append(grey_pixels, Bytes{grey_alpha[x / kBand][0], grey_alpha[x / kBand][1]});
      indices.push_back(static_cast<std::uint8_t>(x / kBand));
    }
  PngLayout grey{kWidth, kBand, 8, 4, Rows(kWidth, kBand, 2, grey_pixels)};
  PngLayout palette{kWidth,
                    kBand,
                    8,
                    3,
                    Rows(kWidth, kBand, 1, indices),
                    {255, 255, 255, 9, 9, 9, 0, 0, 0, 0, 0, 0},
                    {255, 0, 128, 255}};
  for (const Bytes& file : {Png(grey), Png(palette)}) {
    media::Picture picture;
    std::string error;
    ASSERT_TRUE(media::PreparePicture(file, {kWidth, kBand, media::Fit::Stretch, background},
                                      picture, error))
        << error;
    auto at = [&](int band) {
      const std::uint8_t* c =
          &picture
               .rgb[(static_cast<std::size_t>(kBand / 2) * kWidth + band * kBand + kBand / 2) * 3];
      return std::vector<int>{c[0], c[1], c[2]};
    };
    auto near = [](std::vector<int> got, std::vector<int> want) {
      for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 2) return false;
      return true;
    };
    EXPECT_TRUE(near(at(0), {255, 255, 255}));
    EXPECT_TRUE(near(at(1), {0x1A, 0x5F, 0x9C}));
    // Half of the background over black: (value * 127 + 127) / 255.
    EXPECT_TRUE(near(at(2), {0x0D, 0x2F, 0x4E}));
    EXPECT_TRUE(near(at(3), {0, 0, 0}));
  }
}

// A picture far larger than its target keeps the brightness of what it shows in the light the
// request asks for, to its last partial row and column: a checkerboard of single black and white
// pixels is half the light (sRGB 188) in linear light and half the code values (128) in sRGB.
TEST(Prepare, AFarLargerPictureKeepsItsBrightnessToItsEdges) {
  constexpr int kWidth = 257, kHeight = 193, kTargetWidth = 8, kTargetHeight = 6;
  Bytes pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      Append(pixels, Bytes{v, v, v});
    }
  for (const auto& [linearLight, want] : {std::pair{true, 188}, std::pair{false, 128}}) {
    media::FitRequest request{kTargetWidth, kTargetHeight, media::Fit::Stretch, {}};
    request.linearLight = linearLight;
    media::Picture picture = media::PreparePixels(pixels.data(), kWidth, kHeight,
                                                  static_cast<std::size_t>(kWidth) * 3, 3, request);
    ASSERT_EQ(picture.width, kTargetWidth);
    ASSERT_EQ(picture.height, kTargetHeight);
    for (std::size_t i = 0; i < picture.rgb.size(); ++i)
      EXPECT_NEAR(picture.rgb[i], want, 3) << (linearLight ? "linear" : "sRGB") << " pixel "
                                           << i / 3 % kTargetWidth << "," << i / 3 / kTargetWidth;
  }
}

}  // namespace
