/*
 * Lays out UTF-8 text as glyphs and blends them onto a canvas. Width and Draw both go through
 * Layout, which decodes the text, asks the face for each glyph and moves a fractional pen by
 * kerning and advances, so a measured width agrees with what is drawn. Kerning and rendered glyphs
 * are cached as these calls need them, which is why even measuring changes the Font.
 */
#include "show/font.h"

#include <cmath>
#include <stdexcept>

namespace show {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Glyphs are placed at quarter pixels: finer gains nothing visible at these sizes.
constexpr int kSubpixelSteps = 4;
constexpr int kMostGlyph = 0xFFFF;
// Far more pairs than a dashboard's texts hold.
constexpr std::size_t kMostKerningPairs = 1 << 16;

}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would pass U+10FFFF, so they
    // are refused here together with stray continuation bytes.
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
    // Checks that the last continuation byte lies inside the text, so the loop below reads
    // text[next] without a bound of its own.
    bool valid = extra >= 0 && i + extra < text.size();
    for (int k = 0; valid && k < extra; ++k) {
      auto continuation = static_cast<unsigned char>(text[next]);
      if ((continuation & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
      // sign.
      point = (point << 6) | (continuation & 0x3F);
      ++next;
    }
    // Overlong forms, surrogates and points past U+10FFFF are no characters.
    if (valid && ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) ||
                  (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF))
      valid = false;
    out.push_back(valid ? point : kReplacement);
    // After a bad sequence only its first byte is skipped, so a valid character right behind it is
    // not swallowed.
    i = valid ? next : i + 1;
  }
  return out;
}

Font::Font() : Font(OpenCarriedFace(kDefaultFace)) {}

Font::Font(std::unique_ptr<FontFace> face) : face_(std::move(face)) {}

Font::LineMetrics Font::Metrics(int size) {
  double ascent = 0, descent = 0, lineHeight = 0;
  face_->VerticalMetrics(size, ascent, descent, lineHeight);
  return {static_cast<int>(std::ceil(ascent)), static_cast<int>(std::ceil(descent)),
          static_cast<int>(std::ceil(lineHeight))};
}

template <typename Visit>
double Font::Layout(std::string_view text, int size, Visit visit) {
  double pen = 0;
  int previous = 0;
  for (char32_t point : DecodeUtf8(text)) {
    int glyph = face_->GlyphIndex(point);
    // Glyph 0 stands both for the start of the line and for the missing-glyph box, and neither is
    // kerned with what follows.
    if (previous) pen += KerningFor(previous, glyph, size);
    visit(glyph, pen);
    pen += face_->Advance(glyph, size);
    previous = glyph;
  }
  return pen;
}

int Font::Width(std::string_view text, int size) {
  return static_cast<int>(std::ceil(Layout(text, size, [](int, double) {})));
}

double Font::KerningFor(int left, int right, int size) {
  // TrueType and OpenType number their glyphs in 16 bits; any other glyph is looked up as it is.
  if (left < 0 || right < 0 || left > kMostGlyph || right > kMostGlyph)
    return face_->Kerning(left, right, size);
  // The left glyph takes the top 16 bits, the right one the next 16 and the size the low 32.
  // Casting the size to unsigned keeps a negative one from spreading its sign over the glyph bits.
  const std::uint64_t key = static_cast<std::uint64_t>(left) << 48 |
                            static_cast<std::uint64_t>(right) << 32 |
                            static_cast<std::uint32_t>(size);
  auto found = kerning_.find(key);
  if (found != kerning_.end()) return found->second;
  // Text a program prints can bring new pairs without end: the cache starts again when full.
  if (kerning_.size() >= kMostKerningPairs) kerning_.clear();
  return kerning_.emplace(key, face_->Kerning(left, right, size)).first->second;
}

// The reference stays good while more glyphs are added, as a std::map does not move its elements.
const GlyphBitmap& Font::GlyphFor(int glyph, int size, int quarter) {
  auto key = std::make_tuple(glyph, size, quarter);
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;
  double shift = static_cast<double>(quarter) / kSubpixelSteps;
  return glyphs_.emplace(key, face_->Render(glyph, size, shift)).first->second;
}

void Font::Draw(Canvas& canvas, std::string_view text, double x, int baseline, int size,
                media::Rgb colour) {
  Layout(text, size, [&](int glyph, double pen) {
    double at = x + pen;
    int whole = static_cast<int>(std::floor(at));
    // With `x` 10 and a pen of 3.6 the glyph goes to pixel 13 in its version for quarter 2,
    // shifted by 0.5. Flooring, not truncating, keeps the fraction from 0 to 1 left of the canvas
    // too: -0.25 gives pixel -1 and quarter 3.
    int quarter = static_cast<int>(std::floor((at - whole) * kSubpixelSteps));
    const GlyphBitmap& g = GlyphFor(glyph, size, quarter);
    for (int row = 0; row < g.height; ++row)
      for (int column = 0; column < g.width; ++column)
        canvas.Blend(whole + g.left + column, baseline + g.top + row, colour,
                     g.coverage[static_cast<std::size_t>(row) * g.width + column]);
  });
}

}  // namespace show
