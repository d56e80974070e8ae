// Text drawn into pictures: a line whose characters take more of the font's quads than the
// average still ends as it should, pixel for pixel.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/text_drawing.h"

namespace {

constexpr int kScale = 3;
constexpr int kWidth = 400;
constexpr int kHeight = 60;

std::vector<std::uint8_t> Drawn(const std::string& text, int left) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  media::DrawText({rgb.data(), kWidth, kHeight}, text, left, 4, kScale, {255, 255, 255});
  return rgb;
}

TEST(TextDrawing, TheEndOfALineOfDigitsIsDrawnAsTheSameCharactersAlone) {
  for (const std::string head : {"240x320 ", "320x240 ", "8888888888888 "}) {
    SCOPED_TRACE(head);
    std::vector<std::uint8_t> whole = Drawn(head + "UP", 0);
    std::vector<std::uint8_t> tail = Drawn("UP", media::TextWidth(head) * kScale);
    int from = media::TextWidth(head) * kScale;
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = from; x < kWidth; ++x) {
        std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        ASSERT_EQ(whole[at], tail[at]) << "pixel " << x << "," << y;
        lit += tail[at] != 0;
      }
    EXPECT_GT(lit, 0);
  }
}

}  // namespace
