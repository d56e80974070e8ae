#include "media/text_drawing.h"

#include <stb/stb_easy_font.h>

#include <algorithm>
#include <string>
#include <vector>

namespace media {

namespace {

// stb_easy_font's quads: x, y, z as floats, then four colour bytes; four vertices a quad, and
// about this many bytes of them for one character on average: digits take more, so a line that
// does not fit is drawn again into a larger buffer.
struct Vertex {
  float x, y, z;
  std::uint8_t colour[4];
};
static_assert(sizeof(Vertex) == 16);
constexpr int kQuadVertices = 4;
constexpr std::size_t kBytesPerCharacter = 270;

std::string Printable(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c < ' ' || c > '~') c = '?';
  return line;
}

}  // namespace

void FillRect(const RgbCanvas& canvas, int x0, int y0, int x1, int y1, Colour colour) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, canvas.width), y1 = std::min(y1, canvas.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::uint8_t* p =
          canvas.rgb + (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
                        static_cast<std::size_t>(x)) *
                           3;
      p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
    }
}

int TextWidth(std::string_view text) {
  std::string line = Printable(text);
  return stb_easy_font_width(line.data());
}

void DrawText(const RgbCanvas& canvas, std::string_view text, int left, int top, int scale,
              Colour colour) {
  std::string line = Printable(text);
  std::vector<Vertex> vertices((line.size() * kBytesPerCharacter) / sizeof(Vertex) + kQuadVertices);
  int quads = 0;
  // The font stops at the buffer's end without saying so: a buffer it filled to within one quad
  // may have cut the line short.
  for (;;) {
    quads = stb_easy_font_print(0, 0, line.data(), nullptr, vertices.data(),
                                static_cast<int>(vertices.size() * sizeof(Vertex)));
    if (static_cast<std::size_t>(quads + 1) * kQuadVertices <= vertices.size()) break;
    vertices.resize(vertices.size() * 2);
  }
  for (int q = 0; q < quads; ++q) {
    // Corners 0 and 2 of each quad are opposite.
    const Vertex* corner = &vertices[static_cast<std::size_t>(q) * kQuadVertices];
    FillRect(canvas, left + static_cast<int>(corner[0].x) * scale,
             top + static_cast<int>(corner[0].y) * scale,
             left + static_cast<int>(corner[2].x) * scale,
             top + static_cast<int>(corner[2].y) * scale, colour);
  }
}

}  // namespace media
