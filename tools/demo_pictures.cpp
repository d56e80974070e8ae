#include "tools/demo_pictures.h"

#include <stb/stb_easy_font.h>
#include <algorithm>
#include <string>
#include <vector>

namespace tools {

namespace {

constexpr int kBand = 12;
constexpr int kTextScale = 3;
// stb_easy_font's vertices: x, y, z as floats, then four colour bytes; four make a quad.
constexpr int kVertexBytes = 16;
constexpr int kQuadVertices = 4;

struct Canvas {
  Picture& picture;
  void Fill(int x0, int y0, int x1, int y1, Rgb colour) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, picture.width), y1 = std::min(y1, picture.height);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
      }
  }
};

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, int at, int of) {
  return static_cast<std::uint8_t>(a + (b - a) * at / std::max(of, 1));
}

// Text in stb_easy_font's pixel font, centred on `centreX`, each font pixel kTextScale wide.
void Write(Canvas& canvas, const std::string& text, int centreX, int top, Rgb colour) {
  std::vector<char> vertices(text.size() * 270 * kVertexBytes);
  unsigned char white[4] = {255, 255, 255, 255};
  int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), white, vertices.data(),
                                  static_cast<int>(vertices.size()));
  int left = centreX - stb_easy_font_width(const_cast<char*>(text.c_str())) * kTextScale / 2;
  for (int q = 0; q < quads; ++q) {
    const auto* v = reinterpret_cast<const float*>(&vertices[q * kQuadVertices * kVertexBytes]);
    // Corners 0 and 2 of each quad are opposite.
    const float* c = v + 2 * kVertexBytes / sizeof(float);
    canvas.Fill(left + static_cast<int>(v[0]) * kTextScale,
                top + static_cast<int>(v[1]) * kTextScale,
                left + static_cast<int>(c[0]) * kTextScale,
                top + static_cast<int>(c[1]) * kTextScale, colour);
  }
}

}  // namespace

Picture MakeDemoPicture(int width, int height) {
  Picture picture{width, height, {}};
  picture.rgb.resize(static_cast<std::size_t>(width) * height * kRgbChannels);
  Canvas canvas{picture};
  bool portrait = height >= width;
  Rgb top = portrait ? Rgb{20, 40, 140} : Rgb{240, 130, 20};
  Rgb bottom = portrait ? Rgb{20, 170, 160} : Rgb{110, 30, 120};
  for (int y = 0; y < height; ++y)
    canvas.Fill(0, y, width, y + 1,
                {Mix(top.r, bottom.r, y, height), Mix(top.g, bottom.g, y, height),
                 Mix(top.b, bottom.b, y, height)});
  canvas.Fill(0, 0, width, kBand, {230, 20, 20});
  // An arrow pointing at the top edge: a triangle of rows widening downwards, then a shaft.
  const Rgb white{255, 255, 255};
  int cx = width / 2, tip = height / 6, head = height / 5;
  for (int row = 0; row < head; ++row)
    canvas.Fill(cx - row, tip + row, cx + row + 1, tip + row + 1, white);
  canvas.Fill(cx - head / 4, tip + head, cx + head / 4, tip + head * 2, white);
  Write(canvas, portrait ? "PORTRAIT" : "LANDSCAPE", cx, height * 2 / 3, white);
  Write(canvas, std::to_string(width) + "x" + std::to_string(height) + " UP", cx,
        height * 2 / 3 + 12 * kTextScale, white);
  return picture;
}

}  // namespace tools
