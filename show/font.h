// Text in one face (show/font_face.h), anti-aliased. Glyphs are rasterised once per size and
// quarter-pixel position and kept, so that a frame of text costs only the blending. One Font
// serves one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "show/canvas.h"
#include "show/font_face.h"

namespace show {

class Font {
 public:
  // The default carried face.
  Font();
  explicit Font(std::unique_ptr<FontFace> face);
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // A line of text at `size` pixels to the em: from the baseline up and down, and from one
  // baseline to the next.
  struct LineMetrics {
    int ascent = 0, descent = 0, lineHeight = 0;
  };
  LineMetrics Metrics(int size);
  // The width of one line of UTF-8 text, in pixels, rounded up.
  int Width(std::string_view text, int size);
  // One line of UTF-8 text starting at `x` on the baseline `baseline`. A byte sequence that is
  // no UTF-8 shows as U+FFFD, a character the font lacks as the font's missing-glyph box.
  void Draw(Canvas& canvas, std::string_view text, double x, int baseline, int size,
            media::Rgb colour);

 private:
  const GlyphBitmap& GlyphFor(int glyph, int size, int quarter);
  // Walks the text's glyphs with their pen positions, as Width and Draw both lay them out.
  template <typename Visit>
  double Layout(std::string_view text, int size, Visit visit);

  double KerningFor(int left, int right, int size);

  std::unique_ptr<FontFace> face_;
  std::map<std::tuple<int, int, int>, GlyphBitmap> glyphs_;
  // A face's kerning is a search of its tables: each pair at each size is looked up once.
  std::unordered_map<std::uint64_t, double> kerning_;
};

// The code points of UTF-8 text; each invalid sequence gives one U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace show
