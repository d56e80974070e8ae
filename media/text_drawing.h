// Drawing on an RGB picture in memory: filled rectangles and text in stb_easy_font's small
// pixel font, each font pixel drawn as a square of `scale` pixels.
#pragma once

#include <cstdint>
#include <string_view>

namespace media {

// Rows top down, three bytes a pixel; the drawing functions clip to it.
struct RgbCanvas {
  std::uint8_t* rgb;
  int width;
  int height;
};

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
};

// The height of a line of the font, in font pixels.
constexpr int kFontLineHeight = 12;

void FillRect(const RgbCanvas& canvas, int x0, int y0, int x1, int y1, Colour colour);

// The text's width in font pixels.
int TextWidth(std::string_view text);

// One line of text with its top-left corner at (left, top). The font has glyphs for printable
// ASCII only: any other byte shows as '?'.
void DrawText(const RgbCanvas& canvas, std::string_view text, int left, int top, int scale,
              Colour colour);

}  // namespace media
