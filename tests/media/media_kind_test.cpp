// Telling a still picture by its first bytes, for the formats klavctl decodes and those it refuses.
#include "media/media_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// A GIF screen without a colour table, then `frames` images of one pixel each.
std::vector<std::uint8_t> Gif(int frames) {
  std::string gif("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13);
  for (int i = 0; i < frames; ++i) gif += "\x2C\0\0\0\0\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"s;
  return Bytes(gif + ";");
}

TEST(MediaKind, PictureSignatures) {
  struct Case {
    std::string bytes;
    bool picture;
  };
  const Case cases[] = {
      {"\x89PNG\r\n\x1A\n"s, true},
      {"\xFF\xD8\xFF\xE0"s, true},
      {"BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0"s, true},
      {"BM\0\0\0\0\0\0\0\0\0\0\0\0\x7C\0\0\0"s, true},
      {"BM\0\0\0\0\0\0\0\0\0\0\0\0\x29\0\0\0"s, false},  // no such header
      {"BM"s, false},
      {"RIFF\x10\0\0\0WEBPVP8 "s, true},
      {"RIFF\x10\0\0\0AVI LIST"s, false},
      {"II*\0"s, true},
      {"MM\0*"s, true},
      {"P5\n16 16\n65535\n"s, true},
      {"P6 1 1 255 "s, true},
      {"P7\nWIDTH 1\n"s, true},
      {"P8\n"s, false},
      {"Plain text"s, false},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"s, true},
      {"#?RGBE\n"s, true},
      {"8BPS\0\x01"s, true},
      {"\0\0\0\x18"
       "ftypisom"s,
       false},
      {""s, false},
      {"\x89PN"s, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(media::HasPictureSignature(Bytes(c.bytes)), c.picture) << c.bytes;
}

// A GIF of one frame is a still picture, one of two frames a clip; a broken one still looks like
// a picture, so that it is refused rather than handed to the clip road.
TEST(MediaKind, GifFramesDecideBetweenPictureAndClip) {
  EXPECT_TRUE(media::HasPictureSignature(Gif(1)));
  EXPECT_FALSE(media::IsAnimatedGif(Gif(1)));
  EXPECT_FALSE(media::HasPictureSignature(Gif(2)));
  EXPECT_TRUE(media::IsAnimatedGif(Gif(2)));
  std::vector<std::uint8_t> truncated = Gif(1);
  truncated.resize(truncated.size() - 6);
  EXPECT_TRUE(media::HasPictureSignature(truncated));
}

}  // namespace
