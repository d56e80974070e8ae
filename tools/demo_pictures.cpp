/*
 * Paints an orientation test picture into a plain RGB buffer, back to front: a gradient over the
 * whole area, the band, the arrow, then two lines of text. Later shapes cover earlier ones, so the
 * order matters. Positions derive from the width and height, while the band and the letters keep a
 * fixed pixel size.
 */
#include "tools/demo_pictures.h"

#include <algorithm>
#include <string>

#include "media/text_drawing.h"

namespace tools {

namespace {

constexpr int kBand = 12;
constexpr int kTextScale = 3;

media::Colour Of(media::Rgb colour) {
  return {colour.r, colour.g, colour.b};
}

// Works in int, so it can also fall from a to b. From 20 to 170 at row 60 of 120 gives 95.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, int at, int of) {
  return static_cast<std::uint8_t>(a + (b - a) * at / std::max(of, 1));
}

// Text in the pixel font, centred on `centreX`.
void Write(const media::RgbCanvas& canvas, const std::string& text, int centreX, int top,
           media::Rgb colour) {
  int left = centreX - media::TextWidth(text) * kTextScale / 2;
  media::DrawText(canvas, text, left, top, kTextScale, Of(colour));
}

}  // namespace

media::Picture MakeDemoPicture(int width, int height) {
  media::Picture picture{width, height, {}};
  picture.rgb.resize(static_cast<std::size_t>(width) * height * media::kRgbChannels);
  // The canvas points into the picture's own buffer, so the buffer must have its final size before
  // this.
  media::RgbCanvas canvas{picture.rgb.data(), width, height};
  auto fill = [&canvas](int x0, int y0, int x1, int y1, media::Rgb colour) {
    media::FillRect(canvas, x0, y0, x1, y1, Of(colour));
  };
  bool portrait = height >= width;
  media::Rgb top = portrait ? media::Rgb{20, 40, 140} : media::Rgb{240, 130, 20};
  media::Rgb bottom = portrait ? media::Rgb{20, 170, 160} : media::Rgb{110, 30, 120};
  for (int y = 0; y < height; ++y)
    fill(0, y, width, y + 1,
         {Mix(top.r, bottom.r, y, height), Mix(top.g, bottom.g, y, height),
          Mix(top.b, bottom.b, y, height)});
  fill(0, 0, width, kBand, {230, 20, 20});
  // An arrow pointing at the top edge: a triangle of rows widening downwards, then a shaft.
  const media::Rgb white{255, 255, 255};
  // At height 480 the tip is at row 80 and the head is 96 rows high, so the shaft runs from row
  // 176 to 271.
  int cx = width / 2, tip = height / 6, head = height / 5;
  for (int row = 0; row < head; ++row)
    fill(cx - row, tip + row, cx + row + 1, tip + row + 1, white);
  fill(cx - head / 4, tip + head, cx + head / 4, tip + head * 2, white);
  Write(canvas, portrait ? "PORTRAIT" : "LANDSCAPE", cx, height * 2 / 3, white);
  Write(canvas, std::to_string(width) + "x" + std::to_string(height) + " UP", cx,
        height * 2 / 3 + media::kFontLineHeight * kTextScale, white);
  return picture;
}

}  // namespace tools
