/*
 * Draws UTF-8 text on a canvas with stb_truetype. Width and Draw both go through Layout, which
 * decodes the text and moves a pen along it, so measured and drawn text take the same space. Draw
 * splits each pen position into a whole pixel and a quarter step, and GlyphFor renders a glyph
 * once for each size and step and keeps the bitmap for later calls.
 */
#include "show/font.h"

#include <cmath>
#include <stdexcept>

#include "show/font_data.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace show {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Glyphs are placed at quarter pixels: finer gains nothing visible at these sizes.
constexpr int kSubpixelSteps = 4;

}  // namespace

// stb_truetype keeps a pointer to the font data and makes no copy, so the bytes given to the
// constructor must outlive the Font.
struct Font::Info {
  stbtt_fontinfo font;
};

// A malformed sequence costs one replacement character and one byte, after which decoding resumes:
// C3 41 gives U+FFFD and then "A", and E2 82 at the end of the text gives two U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes cannot start a character, C0 and C1 could only start overlong forms, and
    // F5 upwards would lie past U+10FFFF.
    int extra = byte < 0x80                   ? 0
                : byte >= 0xC2 && byte < 0xE0 ? 1
                : byte >= 0xE0 && byte < 0xF0 ? 2
                : byte >= 0xF0 && byte < 0xF5 ? 3
                                              : -1;
    char32_t point = extra == 0   ? byte
                     : extra == 1 ? byte & 0x1F
                     : extra == 2 ? byte & 0x0F
                                  : byte & 0x07;
    std::size_t next = i + 1;
    // i + extra is the last byte of the sequence, so this check keeps the loop from reading past
    // the end of a cut text.
    bool valid = extra >= 0 && i + extra < text.size();
    for (int k = 0; valid && k < extra; ++k) {
      auto continuation = static_cast<unsigned char>(text[next]);
      if ((continuation & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      point = (point << 6) | (continuation & 0x3F);
      ++next;
    }
    // Overlong forms, surrogates and points past U+10FFFF are no characters.
    if (valid && ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) ||
                  (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF))
      valid = false;
    out.push_back(valid ? point : kReplacement);
    i = valid ? next : i + 1;
  }
  return out;
}

Font::Font() : Font(kFontData, kFontDataSize) {}

Font::Font(const unsigned char* data, std::size_t size) : info_(new Info) {
  if (size < 12 || !stbtt_InitFont(&info_->font, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    // The destructor does not run when a constructor throws, so the memory is released here.
    delete info_;
    throw std::runtime_error("the font cannot be read");
  }
}

Font::~Font() {
  delete info_;
}

Font::LineMetrics Font::Metrics(int size) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info_->font, &ascent, &descent, &gap);
  float scale = stbtt_ScaleForMappingEmToPixels(&info_->font, static_cast<float>(size));
  // stb_truetype gives the descent as a negative number below the baseline. It is negated so that
  // callers can add ascent and descent as plain distances.
  return {static_cast<int>(std::ceil(ascent * scale)),
          static_cast<int>(std::ceil(-descent * scale)),
          static_cast<int>(std::ceil((ascent - descent + gap) * scale))};
}

template <typename Visit>
double Font::Layout(std::string_view text, int size, Visit visit) const {
  float scale = stbtt_ScaleForMappingEmToPixels(&info_->font, static_cast<float>(size));
  double pen = 0;
  int previous = 0;
  for (char32_t point : DecodeUtf8(text)) {
    int glyph = stbtt_FindGlyphIndex(&info_->font, static_cast<int>(point));
    // Kerning moves the pen before the glyph is visited. Glyph 0 stands for the start of the text
    // and for a character the font lacks, and neither kerns with what follows.
    if (previous) pen += stbtt_GetGlyphKernAdvance(&info_->font, previous, glyph) * scale;
    visit(glyph, pen);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info_->font, glyph, &advance, &bearing);
    pen += advance * scale;
    previous = glyph;
  }
  return pen;
}

int Font::Width(std::string_view text, int size) {
  // Nothing is drawn, only the final pen position counts. It is rounded up so that a fraction of a
  // pixel is not lost.
  return static_cast<int>(std::ceil(Layout(text, size, [](int, double) {})));
}

const Font::Glyph& Font::GlyphFor(int glyph, int size, int quarter) {
  // Size and quarter belong to the key because each changes the pixels of the bitmap.
  auto key = std::make_tuple(glyph, size, quarter);
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;
  float scale = stbtt_ScaleForMappingEmToPixels(&info_->font, static_cast<float>(size));
  float shift = static_cast<float>(quarter) / kSubpixelSteps;
  Glyph made;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&info_->font, glyph, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
  made.width = x1 - x0;
  made.height = y1 - y0;
  made.left = x0;
  made.top = y0;
  // A space has an empty box. It is stored all the same, without coverage, so it is not measured
  // again.
  if (made.width > 0 && made.height > 0) {
    made.coverage.resize(static_cast<std::size_t>(made.width) * made.height);
    stbtt_MakeGlyphBitmapSubpixel(&info_->font, made.coverage.data(), made.width, made.height,
                                  made.width, scale, scale, shift, 0, glyph);
  }
  return glyphs_.emplace(key, std::move(made)).first->second;
}

void Font::Draw(Canvas& canvas, std::string_view text, double x, int baseline, int size,
                media::Rgb colour) {
  Layout(text, size, [&](int glyph, double pen) {
    double at = x + pen;
    // floor and not a plain cast, so that the fraction stays positive left of the canvas: 12.8
    // gives pixel 12 and quarter 3, and -0.25 gives pixel -1 and quarter 3.
    int whole = static_cast<int>(std::floor(at));
    int quarter = static_cast<int>(std::floor((at - whole) * kSubpixelSteps));
    const Glyph& g = GlyphFor(glyph, size, quarter);
    // The bitmap's offsets count from the pen and the baseline with y growing downwards, so top is
    // negative for a glyph that rises above the baseline.
    for (int row = 0; row < g.height; ++row)
      for (int column = 0; column < g.width; ++column)
        canvas.Blend(whole + g.left + column, baseline + g.top + row, colour,
                     g.coverage[static_cast<std::size_t>(row) * g.width + column]);
  });
}

}  // namespace show
