// The encoder's files decode back to exactly the pixels that went in, for every colour type and
// bit depth it writes, at the boundaries between them: read by the tests' strict reader and by
// the library's own decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "klav_media.h"
#include "media/png_writer.h"
#include "png_read.h"

namespace {

constexpr int kAny = -1;

// Colour k of a set of distinct colours, none of them grey.
std::uint32_t Distinct(int k) {
  return (k & 0xFF) << 16 | ((k >> 8) * 128 + 1) << 8 | 77;
}

std::vector<std::uint8_t> Pixels(int width, int height, auto colourOf) {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < width * height; ++i) {
    std::uint32_t c = colourOf(i);
    rgb.insert(rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  }
  return rgb;
}

// `count` distinct colours, each present, scattered so that no filter predicts them.
std::vector<std::uint8_t> WithColours(int width, int height, int count) {
  std::mt19937 random(count);
  return Pixels(width, height, [&](int i) {
    return Distinct(i < count ? i : static_cast<int>(random() % count));
  });
}

// Every grey level that `depth` bits hold, each present.
std::vector<std::uint8_t> WithGreys(int width, int height, int depth) {
  int levels = 1 << depth, step = 255 / (levels - 1);
  return Pixels(width, height, [&](int i) {
    std::uint32_t g = static_cast<std::uint32_t>((i * 7 % levels) * step);
    return g << 16 | g << 8 | g;
  });
}

std::vector<std::uint8_t> Noise(int width, int height) {
  std::mt19937 random(7);
  return Pixels(width, height,
                [&](int) { return static_cast<std::uint32_t>(random()) & 0xFFFFFF; });
}

// Smooth rows and columns with a little grain: the kind of data the filters exist for.
std::vector<std::uint8_t> Gradient(int width, int height) {
  std::mt19937 random(3);
  return Pixels(width, height, [&](int i) {
    int x = i % width, y = i / width, grain = static_cast<int>(random() % 3);
    return static_cast<std::uint32_t>((x * 4 + grain) & 0xFF) << 16 |
           static_cast<std::uint32_t>((y * 5) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x + y + grain) & 0xFF);
  });
}

// Flat boxes of 300 colours, more than a palette holds, in bands of eight equal rows: RGB that
// packs to a small share of its size, which the fast mode searches deepest.
std::vector<std::uint8_t> FlatBoxes(int width, int height) {
  return Pixels(width, height, [&](int i) {
    int x = i % width, y = i / width;
    return Distinct((x / 7 + y / 8 * (width / 7)) % 300);
  });
}

struct Case {
  const char* name;
  int width, height;
  std::vector<std::uint8_t> rgb;
  int smallestType, smallestDepth;  // kAny where palette and greyscale may both win
  int fastType, fastDepth;
};

TEST(PngWriter, EveryColourTypeDecodesToTheSamePixels) {
  const Case cases[] = {
      {"one pixel", 1, 1, WithColours(1, 1, 1), 3, 1, 3, 1},
      {"2 colours", 13, 7, WithColours(13, 7, 2), 3, 1, 3, 1},
      {"3 colours", 5, 3, WithColours(5, 3, 3), 3, 2, 3, 2},
      {"4 colours", 13, 7, WithColours(13, 7, 4), 3, 2, 3, 2},
      {"16 colours", 17, 5, WithColours(17, 5, 16), 3, 4, 3, 4},
      {"17 colours", 17, 5, WithColours(17, 5, 17), 3, 8, 3, 8},
      {"256 colours", 16, 16, WithColours(16, 16, 256), 3, 8, 3, 8},
      {"257 colours", 17, 17, WithColours(17, 17, 257), 2, 8, 2, 8},
      {"black and white", 9, 3, WithGreys(9, 3, 1), kAny, 1, 0, 1},
      {"4 greys", 11, 4, WithGreys(11, 4, 2), kAny, 2, 0, 2},
      {"16 greys", 19, 6, WithGreys(19, 6, 4), kAny, 4, 0, 4},
      {"256 greys", 64, 8, WithGreys(64, 8, 8), kAny, 8, 0, 8},
      {"noise", 40, 30, Noise(40, 30), 2, 8, 2, 8},
      {"gradient", 64, 48, Gradient(64, 48), 2, 8, 2, 8},
      {"one column", 1, 300, Noise(1, 300), 2, 8, 2, 8},
      {"flat boxes of 300 colours", 600, 40, FlatBoxes(600, 40), 2, 8, 2, 8},
  };
  for (const Case& c : cases) {
    for (media::PngMode mode : {media::PngMode::Smallest, media::PngMode::Fast}) {
      bool fast = mode == media::PngMode::Fast;
      SCOPED_TRACE(std::string(c.name) + (fast ? ", fast" : ", smallest"));
      ReadPng png = ReadPngFile(media::EncodePngRgb(c.rgb.data(), c.width, c.height, mode));
      ASSERT_EQ(png.error, "");
      EXPECT_EQ(png.width, c.width);
      EXPECT_EQ(png.height, c.height);
      int type = fast ? c.fastType : c.smallestType;
      if (type == kAny)
        EXPECT_TRUE(png.colourType == 0 || png.colourType == 3) << png.colourType;
      else
        EXPECT_EQ(png.colourType, type);
      EXPECT_EQ(png.bitDepth, fast ? c.fastDepth : c.smallestDepth);
      EXPECT_TRUE(png.rgb == c.rgb);

      // The library's own decoder reads the file to the same pixels: at the same size nothing
      // is resampled.
      std::vector<std::uint8_t> file = media::EncodePngRgb(c.rgb.data(), c.width, c.height, mode);
      klav_media_target same{c.width, c.height, KLAV_MEDIA_FIT_STRETCH, 0, KLAV_MEDIA_PNG_FAST};
      klav_media_buffer out{};
      ASSERT_EQ(klav_media_prepare_picture(file.data(), file.size(), &same, &out), KLAV_MEDIA_OK)
          << klav_media_error_text();
      ReadPng again = ReadPngFile(out.data, out.size);
      klav_media_free(&out);
      EXPECT_TRUE(again.rgb == c.rgb);
    }
  }
}

TEST(PngWriter, NoPixelsNoFile) {
  std::uint8_t pixel[3] = {1, 2, 3};
  EXPECT_TRUE(media::EncodePngRgb(nullptr, 1, 1).empty());
  EXPECT_TRUE(media::EncodePngRgb(pixel, 0, 1).empty());
  EXPECT_TRUE(media::EncodePngRgb(pixel, 1, 0).empty());
}

}  // namespace
