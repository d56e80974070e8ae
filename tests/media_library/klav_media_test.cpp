// klav_media's C calls as a host sees them, through the shared library: the pixels of the PNG
// it answers, the codes and sentences of its failures, and the buffers it hands over.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "klav_media.h"
#include "png_read.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Makes small pictures in memory, sends them through the library's C calls and decodes the PNG
// that comes back to compare its pixels. Blocks gives raw RGB, which goes to the pixel call
// through PreparedPixels or is encoded by Jpeg and tagged by WithOrientation for the picture call;
// PngOf assembles PNG files by hand, including ones whose header does not match their data. Bytes
// in a returned buffer are decoded or copied before klav_media_free, because that call empties it.
// Error sentences are kept per thread, so each is read on the thread whose call failed.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
// Differs from the colours of the pictures used here, so a border pixel cannot be mistaken for a
// source pixel.
constexpr std::uint32_t kBackground = 0x336699;

klav_media_target Target(int width, int height, int fit, std::uint32_t background = kBackground) {
  return {width, height, fit, background, KLAV_MEDIA_PNG_SMALLEST};
}

// An RGB picture of coloured blocks: `colourAt(x, y)` for each pixel.
std::vector<std::uint8_t> Blocks(int width, int height, auto colourAt) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Colours are 0xRRGGBB: 0x336699 becomes the bytes 33, 66, 99. Rows follow each other
      // without padding, so the stride is width * 3.
      std::uint32_t c = colourAt(x, y);
      rgb.insert(rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    }
  return rgb;
}

// Each channel within `tolerance` of the expected colour.
::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance = 0) {
  for (int shift : {16, 8, 0}) {
    // Channels are compared one by one as signed ints, so a difference may be negative and a carry
    // cannot leak into the next channel: 0xFF807F is within 1 of 0xFF7F7F, though the whole
    // numbers differ by 256.
    int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "%06X is not %06X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Prepares the pixels and reads the PNG back; fails the test on any failure.
ReadPng PreparedPixels(const std::vector<std::uint8_t>& pixels, int width, int height, int channels,
                       const klav_media_target& target, int stride = 0) {
  klav_media_buffer out{};
  // A stride of 0 stands for packed rows here in the helper; the library itself gets width *
  // channels.
  int32_t result = klav_media_prepare_pixels(
      pixels.data(), width, height, stride ? stride : width * channels, channels, &target, &out);
  // ASSERT needs a function returning void, so a failure is recorded here and the helper still
  // returns a picture.
  EXPECT_EQ(result, KLAV_MEDIA_OK) << klav_media_error_text();
  ReadPng png = ReadPngFile(out.data, out.size);
  klav_media_free(&out);
  EXPECT_EQ(png.error, "");
  return png;
}

TEST(KlavMediaPixels, EachFitPlacesThePicture) {
  // 40x20: red, green, blue columns of 10, 20 and 10 pixels.
  auto source = Blocks(40, 20, [](int x, int) { return x < 10 ? kRed : x < 30 ? kGreen : kBlue; });

  // Cover into a square keeps the centre: only green.
  ReadPng cover = PreparedPixels(source, 40, 20, 3, Target(20, 20, KLAV_MEDIA_FIT_COVER));
  ASSERT_EQ(cover.width, 20);
  for (int x : {0, 10, 19}) EXPECT_TRUE(Near(cover.At(x, 10), kGreen)) << x;

  // Contain into 40x40 letterboxes: background above and below, the picture between.
  ReadPng contain = PreparedPixels(source, 40, 20, 3, Target(40, 40, KLAV_MEDIA_FIT_CONTAIN));
  ASSERT_EQ(contain.height, 40);
  // At scale 1 the 20 rows sit in the middle, at y = 10 to 29. Rows 9 and 30 are the border rows
  // touching the picture, so a placement off by one shows.
  for (int y : {0, 9, 30, 39}) EXPECT_TRUE(Near(contain.At(20, y), kBackground)) << y;
  EXPECT_TRUE(Near(contain.At(2, 20), kRed));
  EXPECT_TRUE(Near(contain.At(20, 20), kGreen));
  EXPECT_TRUE(Near(contain.At(37, 20), kBlue));

  // Stretch into 20x40: every column still there, halved in width.
  ReadPng stretch = PreparedPixels(source, 40, 20, 3, Target(20, 40, KLAV_MEDIA_FIT_STRETCH));
  ASSERT_EQ(stretch.width, 20);
  for (int y : {0, 39}) {
    // Halved, red covers columns 0 to 4, green 5 to 14 and blue 15 to 19. The samples keep away
    // from those edges, where resampling may mix two colours.
    EXPECT_TRUE(Near(stretch.At(1, y), kRed));
    EXPECT_TRUE(Near(stretch.At(10, y), kGreen));
    EXPECT_TRUE(Near(stretch.At(18, y), kBlue));
  }

  // A tall picture contained in a wide target: background left and right.
  auto tall = Blocks(10, 40, [](int, int) { return kWhite; });
  // The picture keeps its 10 columns, centred at x = 15 to 24.
  ReadPng pillar = PreparedPixels(tall, 10, 40, 3, Target(40, 40, KLAV_MEDIA_FIT_CONTAIN));
  EXPECT_TRUE(Near(pillar.At(0, 20), kBackground));
  EXPECT_TRUE(Near(pillar.At(39, 20), kBackground));
  EXPECT_TRUE(Near(pillar.At(20, 20), kWhite));
}

TEST(KlavMediaPixels, OnePixelAndOwnSizeComeBackExactly) {
  // Three different channel values, so swapped channels would show, which a grey pixel would hide.
  auto one = Blocks(1, 1, [](int, int) { return 0x123456u; });
  ReadPng single = PreparedPixels(one, 1, 1, 3, Target(1, 1, KLAV_MEDIA_FIT_COVER));
  EXPECT_TRUE(Near(single.At(0, 0), 0x123456));

  // Nothing to resample at the same size: a drawing keeps every pixel.
  auto drawing = Blocks(24, 16, [](int x, int y) { return (x / 3 + y / 2) % 2 ? kRed : kWhite; });
  ReadPng same = PreparedPixels(drawing, 24, 16, 3, Target(24, 16, KLAV_MEDIA_FIT_COVER));
  EXPECT_TRUE(same.rgb == drawing);
}

TEST(KlavMediaPixels, StrideSkipsPaddingAndAlphaMeetsTheBackground) {
  // RGB rows 7 bytes longer than their pixels, the padding full of bytes that must not show.
  auto packed = Blocks(6, 4, [](int x, int y) { return (x + y) % 2 ? kRed : kBlue; });
  const int stride = 6 * 3 + 7;
  // The last row has no padding: 25 * 3 + 18 = 93 bytes. This is the least a caller has to supply,
  // and reading a full stride for the last row would run past the end.
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(stride) * 3 + 6 * 3, 0xAB);
  for (int y = 0; y < 4; ++y)
    std::memcpy(&padded[static_cast<std::size_t>(y) * stride], &packed[y * 18], 18);
  ReadPng png = PreparedPixels(padded, 6, 4, 3, Target(6, 4, KLAV_MEDIA_FIT_STRETCH), stride);
  EXPECT_TRUE(png.rgb == packed);

  // RGBA with a stride: clear, half and opaque pixels over white.
  const std::uint8_t alphas[] = {0, 128, 255};
  // Three RGBA pixels take 12 bytes and 4 bytes of padding follow, filled with 0xCD.
  const int rgbaStride = 3 * 4 + 4;
  std::vector<std::uint8_t> rgba(rgbaStride * 2, 0xCD);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = &rgba[y * rgbaStride + x * 4];
      p[0] = 255, p[1] = 0, p[2] = 0, p[3] = alphas[x];
    }
  ReadPng over =
      PreparedPixels(rgba, 3, 2, 4, Target(3, 2, KLAV_MEDIA_FIT_STRETCH, kWhite), rgbaStride);
  for (int y = 0; y < 2; ++y) {
    EXPECT_TRUE(Near(over.At(0, y), kWhite));
    // Red at alpha 128 over white keeps red at 255, while green and blue get 255 * 127 / 255 =
    // 127, or 0x7F. The tolerance of 1 leaves room for rounding.
    EXPECT_TRUE(Near(over.At(1, y), 0xFF7F7F, 1));
    EXPECT_TRUE(Near(over.At(2, y), kRed));
  }
}

TEST(KlavMediaPixels, TheLargestTargetSideIsAccepted) {
  auto one = Blocks(1, 1, [](int, int) { return kGreen; });
  // One row keeps the picture small while its width is at the limit; the last column is sampled to
  // see that the row is filled to its end.
  ReadPng wide =
      PreparedPixels(one, 1, 1, 3, Target(KLAV_MEDIA_MAX_TARGET_SIDE, 1, KLAV_MEDIA_FIT_STRETCH));
  EXPECT_EQ(wide.width, KLAV_MEDIA_MAX_TARGET_SIDE);
  EXPECT_TRUE(Near(wide.At(KLAV_MEDIA_MAX_TARGET_SIDE - 1, 0), kGreen));
}

TEST(KlavMediaPixels, FastModeGivesTheSamePixels) {
  auto drawing = Blocks(30, 20, [](int x, int y) { return x > y ? kGreen : 0x202020u; });
  klav_media_target fast = Target(30, 20, KLAV_MEDIA_FIT_COVER);
  fast.png_mode = KLAV_MEDIA_PNG_FAST;
  // Compared as decoded pixels rather than file bytes, since the two modes may compress the same
  // picture differently. The target has the drawing's own size, so nothing is resampled.
  EXPECT_TRUE(PreparedPixels(drawing, 30, 20, 3, fast).rgb == drawing);
}

std::vector<std::uint8_t> Jpeg(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::string file;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        // The writer hands over the file in several pieces, so each must be appended, not
        // assigned.
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
      },
      &file, width, height, 3, rgb.data(), 95);
  return {file.begin(), file.end()};
}

// The JPEG with an APP1 EXIF segment after its start marker: a TIFF header in either byte
// order and one IFD entry, the orientation (tag 0x0112, type SHORT, count 1).
std::vector<std::uint8_t> WithOrientation(const std::vector<std::uint8_t>& jpeg, int value,
                                          bool bigEndian) {
  // The explicit lengths keep the zero bytes, which would otherwise end the string. A SHORT holds
  // its value in the second byte when big-endian and in the first when little-endian, so the value
  // follows 19 bytes in one case and 18 in the other. The zeros after it fill the value field and
  // the offset of the next IFD, and both headers come to 26 bytes.
  std::string tiff = bigEndian
                         ? std::string("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                               char(value) + std::string(6, '\0')
                         : std::string("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) +
                               char(value) + std::string(7, '\0');
  std::string segment = std::string("\xff\xe1\0\0Exif\0\0", 10) + tiff;
  // The length counts itself but not the two marker bytes: 10 + 26 = 36 bytes give 34. That fits
  // the low byte, and the high byte stays 0.
  segment[3] = static_cast<char>(segment.size() - 2);
  std::string file(jpeg.begin(), jpeg.end());
  // Offset 2 is just behind the two-byte start marker.
  file.insert(2, segment);
  return {file.begin(), file.end()};
}

TEST(KlavMediaPicture, EveryExifOrientationStandsUpright) {
  // Stored 32x16: red left half, blue right half; the top row of the left half is white, so
  // that every one of the eight turns and mirrors looks different.
  auto stored =
      Blocks(32, 16, [](int x, int y) { return x < 16 ? (y < 8 ? kWhite : kRed) : kBlue; });
  std::vector<std::uint8_t> jpeg = Jpeg(32, 16, stored);
  // Where white, red and blue land in the upright picture, as (x, y) of a sample pixel in a
  // 2x2 (landscape) or 2x2 (portrait) grid of quarters: the colour at each quarter's centre.
  struct Expect {
    int orientation;
    int width, height;
    std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
  };
  // Taking 6 as the example: the stored left half, read from bottom to top, becomes the upper
  // half, so red is top left and white top right, and the blue right half fills the bottom.
  // Orientations 5 to 8 swap the sides, hence 16 by 32.
  const Expect cases[] = {
      {1, 32, 16, kWhite, kBlue, kRed, kBlue}, {2, 32, 16, kBlue, kWhite, kBlue, kRed},
      {3, 32, 16, kBlue, kRed, kBlue, kWhite}, {4, 32, 16, kRed, kBlue, kWhite, kBlue},
      {5, 16, 32, kWhite, kRed, kBlue, kBlue}, {6, 16, 32, kRed, kWhite, kBlue, kBlue},
      {7, 16, 32, kBlue, kBlue, kRed, kWhite}, {8, 16, 32, kBlue, kBlue, kWhite, kRed},
  };
  for (const Expect& e : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(e.orientation) + (bigEndian ? " MM" : " II"));
      std::vector<std::uint8_t> file = WithOrientation(jpeg, e.orientation, bigEndian);
      // Stretch fills the target even from a picture lying on its side, so the size alone would
      // not reveal an ignored orientation; the four colours do.
      klav_media_target target = Target(e.width, e.height, KLAV_MEDIA_FIT_STRETCH);
      klav_media_buffer out{};
      ASSERT_EQ(klav_media_prepare_picture(file.data(), file.size(), &target, &out), KLAV_MEDIA_OK)
          << klav_media_error_text();
      ReadPng png = ReadPngFile(out.data, out.size);
      klav_media_free(&out);
      ASSERT_EQ(png.error, "");
      ASSERT_EQ(png.width, e.width);
      // Centres of the quarters: (8, 4), (24, 4), (8, 12) and (24, 12) for 32x16. They lie away
      // from the colour edges, where JPEG smears most. A tolerance of 40 absorbs the loss and
      // still tells white from red, whose green channel differs by 255.
      int qx = e.width / 4, qy = e.height / 4;
      EXPECT_TRUE(Near(png.At(qx, qy), e.topLeft, 40));
      EXPECT_TRUE(Near(png.At(3 * qx, qy), e.topRight, 40));
      EXPECT_TRUE(Near(png.At(qx, 3 * qy), e.bottomLeft, 40));
      EXPECT_TRUE(Near(png.At(3 * qx, 3 * qy), e.bottomRight, 40));
    }
  }
}

// A PNG of the given chunks after the signature, each with its CRC.
std::vector<std::uint8_t> PngOf(std::uint32_t width, std::uint32_t height,
                                const std::vector<std::uint8_t>& idat) {
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Writes a chunk as its big-endian body length, four-letter type, body and CRC.
  auto chunk = [&](const char* type, std::vector<std::uint8_t> body) {
    for (int s : {24, 16, 8, 0}) file.push_back(std::uint8_t(body.size() >> s));
    // Taken after the length has been written, because the CRC covers the type and body but not
    // the length.
    std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), body.begin(), body.end());
    uLong crc = crc32(0, file.data() + start, static_cast<uInt>(file.size() - start));
    for (int s : {24, 16, 8, 0}) file.push_back(std::uint8_t(crc >> s));
  };
  std::vector<std::uint8_t> header;
  for (std::uint32_t v : {width, height})
    for (int s : {24, 16, 8, 0}) header.push_back(std::uint8_t(v >> s));
  // Eight bits per sample and colour type 2, RGB; the three zeros are the standard compression and
  // filter methods and no interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return file;
}

std::vector<std::uint8_t> ValidPng() {
  // Each of the two rows is a filter byte and 2 * 3 samples, 7 bytes together.
  std::vector<std::uint8_t> rows(2 * (1 + 2 * 3), 0x40);
  // The filter bytes at 0 and 7 must be 0 for "no filter"; the 0x40 they were filled with is not a
  // valid filter type.
  rows[0] = rows[7] = 0;
  // compress needs room for the worst case and writes the real length into size, after which the
  // vector is cut down to it.
  std::vector<std::uint8_t> idat(compressBound(static_cast<uLong>(rows.size())));
  uLongf size = static_cast<uLongf>(idat.size());
  compress(idat.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  idat.resize(size);
  return PngOf(2, 2, idat);
}

TEST(KlavMediaPicture, APngComesBackFitted) {
  std::vector<std::uint8_t> file = ValidPng();
  // The 2x2 picture grows by 1.5 to 3x3, leaving two of the five rows: y = 0 and y = 4 are
  // background and y = 1 to 3 the picture.
  klav_media_target target = Target(3, 5, KLAV_MEDIA_FIT_CONTAIN);
  klav_media_buffer out{};
  ASSERT_EQ(klav_media_prepare_picture(file.data(), file.size(), &target, &out), KLAV_MEDIA_OK)
      << klav_media_error_text();
  ReadPng png = ReadPngFile(out.data, out.size);
  klav_media_free(&out);
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 5);
  EXPECT_TRUE(Near(png.At(1, 0), kBackground));
  // A flat grey stays the same under resampling, so it can be compared exactly.
  EXPECT_TRUE(Near(png.At(1, 2), 0x404040));
}

// The budgeted call: a photograph whose PNG is larger than the budget comes within it and close
// to the lossless picture; a budget it fits, or none, gives the plain call's very bytes.
TEST(KlavMediaPicture, ABudgetReducesOnlyWhatDoesNotFit) {
  std::ifstream stream(KLAV_FIXTURES "/photo-strip.png", std::ios::binary);
  std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(stream), {}};
  ReadPng source = ReadPngFile(file);
  ASSERT_EQ(source.error, "");
  // The source's own size, so no scaling adds to the error measured below.
  klav_media_target target = Target(source.width, source.height, KLAV_MEDIA_FIT_STRETCH);
  auto prepare = [&](std::uint32_t maxBytes) {
    klav_media_buffer out{};
    EXPECT_EQ(klav_media_prepare_picture_within(file.data(), file.size(), &target, maxBytes, &out),
              KLAV_MEDIA_OK)
        << klav_media_error_text();
    std::vector<std::uint8_t> png(out.data, out.data + out.size);
    klav_media_free(&out);
    return png;
  };
  klav_media_buffer plain{};
  ASSERT_EQ(klav_media_prepare_picture(file.data(), file.size(), &target, &plain), KLAV_MEDIA_OK);
  std::vector<std::uint8_t> lossless(plain.data, plain.data + plain.size);
  klav_media_free(&plain);
  // A budget of 0 means no limit.
  EXPECT_EQ(prepare(0), lossless);
  // A budget of exactly the file's size still counts as fitting, so the limit is inclusive.
  EXPECT_EQ(prepare(static_cast<std::uint32_t>(lossless.size())), lossless);

  const std::size_t budget = lossless.size() / 2;
  std::vector<std::uint8_t> reduced = prepare(static_cast<std::uint32_t>(budget));
  EXPECT_LE(reduced.size(), budget);
  ReadPng exact = ReadPngFile(lossless), within = ReadPngFile(reduced);
  ASSERT_EQ(within.error, "");
  // Must hold before the loop, which indexes both pictures with one counter.
  ASSERT_EQ(within.rgb.size(), exact.rgb.size());
  double error = 0;
  for (std::size_t i = 0; i < exact.rgb.size(); ++i)
    error += std::abs(within.rgb[i] - exact.rgb[i]);
  // The mean runs over the separate channel samples, each 0 to 255, so 8 is about 3 percent of the
  // range.
  EXPECT_LT(error / exact.rgb.size(), 8.0) << "mean error per sample";
}

// Every refusal answers its code, a sentence, and an empty buffer, whatever `out` held before.
TEST(KlavMediaErrors, EveryBadInputGivesACodeAndASentence) {
  std::vector<std::uint8_t> pixels(64 * 64 * 4, 0x80);
  std::vector<std::uint8_t> png = ValidPng();
  // The signature takes 8 bytes and the IHDR chunk 25, so a cut at 40 leaves a complete header and
  // 7 bytes of the IDAT chunk, before its data begins.
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
  std::vector<std::uint8_t> junk(200);
  // A fixed formula rather than random bytes, so a failure repeats; it begins 7, 138, 13, which is
  // no PNG signature.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // Its header says 20000 x 10000 pixels; nothing behind it needs to be read.
  std::vector<std::uint8_t> huge =
      PngOf(20000, 10000, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  const klav_media_target good = Target(8, 8, KLAV_MEDIA_FIT_COVER);
  auto with = [&](auto change) {
    klav_media_target t = good;
    change(t);
    return t;
  };
  const klav_media_target badTargets[] = {
      with([](auto& t) { t.width = 0; }),
      with([](auto& t) { t.height = -1; }),
      with([](auto& t) { t.width = KLAV_MEDIA_MAX_TARGET_SIDE + 1; }),
      with([](auto& t) { t.fit = 3; }),
      with([](auto& t) { t.fit = -1; }),
      with([](auto& t) { t.png_mode = 2; }),
  };
  struct Call {
    const char* name;
    int32_t expected;
    // Wrapping each call in a function lets one loop check both library calls. The lambdas refer
    // to the local vectors and target, which must outlive the loop that runs them.
    std::function<int32_t(klav_media_buffer*)> run;
  };
  std::vector<Call> calls = {
      {"null data", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_picture(nullptr, 10, &good, out); }},
      {"size 0", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_picture(png.data(), 0, &good, out); }},
      {"null target", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_picture(png.data(), png.size(), nullptr, out); }},
      {"null out", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto) { return klav_media_prepare_picture(png.data(), png.size(), &good, nullptr); }},
      {"junk bytes", KLAV_MEDIA_NOT_A_PICTURE,
       [&](auto out) { return klav_media_prepare_picture(junk.data(), junk.size(), &good, out); }},
      {"one byte", KLAV_MEDIA_NOT_A_PICTURE,
       [&](auto out) { return klav_media_prepare_picture(png.data(), 1, &good, out); }},
      {"truncated PNG", KLAV_MEDIA_NOT_A_PICTURE,
       [&](auto out) {
         return klav_media_prepare_picture(truncated.data(), truncated.size(), &good, out);
       }},
      {"200 megapixels", KLAV_MEDIA_TOO_LARGE,
       [&](auto out) { return klav_media_prepare_picture(huge.data(), huge.size(), &good, out); }},
      {"null pixels", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_pixels(nullptr, 2, 2, 6, 3, &good, out); }},
      {"width 0", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_pixels(pixels.data(), 0, 2, 6, 3, &good, out); }},
      {"height 0", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_pixels(pixels.data(), 2, 0, 6, 3, &good, out); }},
      {"stride a byte short", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_pixels(pixels.data(), 4, 2, 15, 4, &good, out); }},
      {"negative stride", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_pixels(pixels.data(), 2, 2, -6, 3, &good, out); }},
      {"2 channels", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_pixels(pixels.data(), 2, 2, 4, 2, &good, out); }},
      {"5 channels", KLAV_MEDIA_INVALID_ARGUMENT,
       [&](auto out) { return klav_media_prepare_pixels(pixels.data(), 2, 2, 10, 5, &good, out); }},
      {"a pixel over the limit", KLAV_MEDIA_TOO_LARGE,
       [&](auto out) {
         // The stride is exactly that of a packed row, so the pixel count is the one thing wrong.
         // The buffer is far smaller than claimed, so the refusal has to come before a pixel is
         // read.
         return klav_media_prepare_pixels(pixels.data(), KLAV_MEDIA_MAX_SOURCE_PIXELS + 1, 1,
                                          (KLAV_MEDIA_MAX_SOURCE_PIXELS + 1) * 3, 3, &good, out);
       }},
      {"pixels over the limit", KLAV_MEDIA_TOO_LARGE,
       [&](auto out) {
         // Here the product is too large: 20000 * 5001 = 100,020,000 pixels, again with only 16384
         // bytes behind the pointer.
         return klav_media_prepare_pixels(pixels.data(), 20000, 5001, 60000, 3, &good, out);
       }},
  };
  for (const klav_media_target& t : badTargets) {
    // The target is captured by copy, since the lambda runs after this loop has ended; the rest is
    // captured by reference.
    calls.push_back({"bad target for a picture", KLAV_MEDIA_INVALID_ARGUMENT, [&, t](auto out) {
                       return klav_media_prepare_picture(png.data(), png.size(), &t, out);
                     }});
    calls.push_back({"bad target for pixels", KLAV_MEDIA_INVALID_ARGUMENT, [&, t](auto out) {
                       return klav_media_prepare_pixels(pixels.data(), 2, 2, 6, 3, &t, out);
                     }});
  }
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    std::uint8_t stale = 0;
    // Filled with a pointer and size that a refusal must clear. The pointer is to a local
    // variable, so it must not reach klav_media_free.
    klav_media_buffer out{&stale, 99};
    EXPECT_EQ(call.run(&out), call.expected) << klav_media_error_text();
    // That case passes null to the library and ignores this buffer, which therefore keeps its old
    // values. The match is by name, so renaming the case means changing it here too.
    if (std::string(call.name) != "null out") {
      EXPECT_EQ(out.data, nullptr);
      EXPECT_EQ(out.size, 0u);
    }
    std::string sentence = klav_media_error_text();
    EXPECT_GT(sentence.size(), 10u);
  }
}

TEST(KlavMediaErrors, SentencesSayWhatIsWrong) {
  std::vector<std::uint8_t> pixels(16);
  klav_media_target target = Target(8, 8, KLAV_MEDIA_FIT_COVER);
  klav_media_buffer out{};
  // Two RGB pixels need 6 bytes a row, one more than the stride given.
  klav_media_prepare_pixels(pixels.data(), 2, 2, 5, 3, &target, &out);
  EXPECT_NE(std::string(klav_media_error_text()).find("stride"), std::string::npos)
      << klav_media_error_text();
  target.fit = 7;
  // One pixel with a stride of 3 is valid, leaving the fit as the one reason to refuse; the
  // sentence has to quote its value.
  klav_media_prepare_pixels(pixels.data(), 1, 1, 3, 3, &target, &out);
  EXPECT_NE(std::string(klav_media_error_text()).find("fit 7"), std::string::npos)
      << klav_media_error_text();
}

TEST(KlavMediaErrors, EachThreadKeepsItsOwnSentence) {
  std::vector<std::uint8_t> junk(32, 0x11);
  klav_media_target target = Target(8, 8, KLAV_MEDIA_FIT_COVER);
  klav_media_buffer out{};
  ASSERT_EQ(klav_media_prepare_picture(junk.data(), junk.size(), &target, &out),
            KLAV_MEDIA_NOT_A_PICTURE);
  // Kept as a string, so the later comparisons are with the text as it stood now.
  std::string mine = klav_media_error_text();
  std::string theirs = "unset";
  std::thread other([&] {
    // Read before this thread has failed at anything: it must be empty although the main thread
    // already has a sentence. The call after it then fails, with a stride of 1 where 3 is needed,
    // to try to overwrite the other thread's text.
    theirs = klav_media_error_text();
    klav_media_prepare_pixels(junk.data(), 1, 1, 1, 3, &target, &out);
  });
  // Joining first makes theirs ready to read; it also means the two threads do not use out at the
  // same time.
  other.join();
  EXPECT_EQ(theirs, "");
  EXPECT_EQ(klav_media_error_text(), mine);
  // A success leaves the last failure's sentence as it was.
  std::vector<std::uint8_t> pixel = {1, 2, 3};
  ASSERT_EQ(klav_media_prepare_pixels(pixel.data(), 1, 1, 3, 3, &target, &out), KLAV_MEDIA_OK);
  klav_media_free(&out);
  // A caller must therefore judge by the result code, as a sentence may be left over from an
  // earlier call.
  EXPECT_EQ(klav_media_error_text(), mine);
}

// Threads preparing at once each get the file one thread alone gets.
TEST(KlavMediaThreads, PreparationsAtOnceGiveTheSameFiles) {
  auto drawing = Blocks(48, 32, [](int x, int y) { return (x * y) % 7 ? kBlue : 0x445566u; });
  std::vector<std::uint8_t> file = ValidPng();
  klav_media_target target = Target(24, 40, KLAV_MEDIA_FIT_CONTAIN);
  auto prepare = [&](bool pixels) {
    klav_media_buffer out{};
    int32_t result =
        pixels ? klav_media_prepare_pixels(drawing.data(), 48, 32, 48 * 3, 3, &target, &out)
               : klav_media_prepare_picture(file.data(), file.size(), &target, &out);
    std::vector<std::uint8_t> bytes;
    // A failure gives an empty vector. The results made alone are asserted to be non-empty, so a
    // failure in a thread counts as a mismatch.
    if (result == KLAV_MEDIA_OK) bytes.assign(out.data, out.data + out.size);
    klav_media_free(&out);
    return bytes;
  };
  // Index 0 is the picture call and index 1 the pixel call, the order that t % 2 relies on below.
  // Both are made before a thread starts.
  const std::vector<std::uint8_t> alone[2] = {prepare(false), prepare(true)};
  ASSERT_FALSE(alone[0].empty());
  ASSERT_FALSE(alone[1].empty());
  constexpr int kThreads = 6, kRounds = 4;
  // Each thread writes to its own element, so no lock is needed; the counts are read after the
  // joins.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Even threads prepare the picture and odd ones the pixels, so both calls overlap: 6 * 4 =
      // 24 preparations in all.
      for (int round = 0; round < kRounds; ++round)
        if (prepare(t % 2 == 1) != alone[t % 2]) ++mismatches[t];
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(KlavMediaBuffer, FreeEmptiesTheBufferAndMayRepeat) {
  std::vector<std::uint8_t> pixel = {9, 9, 9};
  klav_media_target target = Target(4, 4, KLAV_MEDIA_FIT_COVER);
  klav_media_buffer out{};
  ASSERT_EQ(klav_media_prepare_pixels(pixel.data(), 1, 1, 3, 3, &target, &out), KLAV_MEDIA_OK);
  EXPECT_NE(out.data, nullptr);
  klav_media_free(&out);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.size, 0u);
  // The first call left null and 0 behind, so a repeat has nothing to release; a null buffer
  // pointer is accepted as well.
  klav_media_free(&out);
  klav_media_free(nullptr);
}

TEST(KlavMediaVersion, TheLibraryIsTheHeadersVersion) {
  // The macro was compiled into this test while the call asks the library loaded at run time, so a
  // header and library of different versions fail here.
  EXPECT_STREQ(klav_media_version(), KLAV_MEDIA_VERSION_STRING);
  EXPECT_STREQ(klav_media_result_name(KLAV_MEDIA_CLIP_TOO_LARGE), "CLIP_TOO_LARGE");
  // A code without a name still gives a string, so a host can print the answer without checking
  // for null.
  EXPECT_STREQ(klav_media_result_name(99), "UNKNOWN");
}

}  // namespace
