// The carried faces through stb_truetype: our own bytes, embedded at build time, so the
// trusted-input rasteriser serves them, and their pixels stay those of every earlier release.
#include <stdexcept>

#include "show/carried_faces.h"
#include "show/font_face.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace show {

namespace {

// stb_truetype keeps a pointer into the face's bytes and reads them at each call, so the carried
// data must outlive this object.
class StbFace : public FontFace {
 public:
  explicit StbFace(const CarriedFace& face) {
    if (!stbtt_InitFont(&font_, face.data, stbtt_GetFontOffsetForIndex(face.data, 0)))
      throw std::runtime_error("the carried face " + std::string(face.name) + " cannot be read");
  }

  void VerticalMetrics(int size, double& ascent, double& descent, double& lineHeight) override {
    int up = 0, down = 0, gap = 0;
    stbtt_GetFontVMetrics(&font_, &up, &down, &gap);
    float scale = Scale(size);
    ascent = up * scale;
    // `down` is negative for a font that reaches below the baseline, so it is negated here and
    // subtracted in the line height: 1900 up, -500 down and no gap make 2400 units.
    descent = -down * scale;
    lineHeight = (up - down + gap) * scale;
  }

  int GlyphIndex(char32_t point) override {
    return stbtt_FindGlyphIndex(&font_, static_cast<int>(point));
  }

  double Advance(int glyph, int size) override {
    int advance = 0, bearing = 0;
    // The bearing goes unused, since the box in Render already places the glyph's left edge.
    stbtt_GetGlyphHMetrics(&font_, glyph, &advance, &bearing);
    return advance * Scale(size);
  }

  double Kerning(int left, int right, int size) override {
    return stbtt_GetGlyphKernAdvance(&font_, left, right) * Scale(size);
  }

  GlyphBitmap Render(int glyph, int size, double shift) override {
    float scale = Scale(size);
    auto offset = static_cast<float>(shift);
    GlyphBitmap made;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box must be taken with the same scale and offset as the drawing below, or the coverage
    // would not fit it. Its y grows downwards, so `y0` serves as `top` without a change of sign.
    stbtt_GetGlyphBitmapBoxSubpixel(&font_, glyph, scale, scale, offset, 0, &x0, &y0, &x1, &y1);
    made.width = x1 - x0;
    made.height = y1 - y0;
    made.left = x0;
    made.top = y0;
    // A glyph without ink, such as a space, has an empty box: it keeps no coverage and Font::Draw
    // loops over nothing.
    if (made.width > 0 && made.height > 0) {
      made.coverage.resize(static_cast<std::size_t>(made.width) * made.height);
      stbtt_MakeGlyphBitmapSubpixel(&font_, made.coverage.data(), made.width, made.height,
                                    made.width, scale, scale, offset, 0, glyph);
    }
    return made;
  }

 private:
  float Scale(int size) const {
    return stbtt_ScaleForMappingEmToPixels(&font_, static_cast<float>(size));
  }

  stbtt_fontinfo font_;
};

}  // namespace

// An unknown name gives nullptr, while a known face whose bytes do not parse throws from the
// constructor.
std::unique_ptr<FontFace> OpenCarriedFace(std::string_view name) {
  for (const CarriedFace& face : CarriedFaces())
    if (face.name == name) return std::make_unique<StbFace>(face);
  return nullptr;
}

std::vector<std::string_view> CarriedFaceNames() {
  std::vector<std::string_view> names;
  for (const CarriedFace& face : CarriedFaces()) names.push_back(face.name);
  return names;
}

}  // namespace show
