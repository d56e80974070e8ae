// A user's font file through FreeType, the maintained rasteriser for untrusted fonts. Its work
// is bounded: the file's size, no hinting programs run (the outlines are drawn as designed, as
// the carried faces are), no embedded bitmaps, and a glyph whose box is far larger than its
// size is drawn as nothing.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "common/utf8_path.h"
#include "media/input_file.h"
#include "show/font_face.h"

namespace show {

namespace {

// Larger than any font a dashboard needs (DejaVu Sans is 0.7 MiB, a whole CJK face about 20).
constexpr std::uintmax_t kMaxFontFile = 32u << 20;
// A glyph's box may reach this many ems from its origin on each side (the widest letters and
// marks reach about one); beyond, it is no letter but a hostile outline whose coverage would
// cost its box, at every size and quarter-pixel position drawn.
constexpr int kMaxGlyphEms = 2;
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT;
// FreeType's 26.6 fixed point: 64 to the pixel.
constexpr int kSixtyFourths = 64;

class FreeTypeFace : public FontFace {
 public:
  ~FreeTypeFace() override {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  bool Open(std::vector<std::uint8_t> bytes, std::string& error) {
    bytes_ = std::move(bytes);
    if (FT_Init_FreeType(&library_) != 0) {
      error = "cannot be read: the font rasteriser does not start";
      return false;
    }
    if (FT_New_Memory_Face(library_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0,
                           &face_) != 0) {
      error = "is not a font FreeType reads (TrueType or OpenType)";
      return false;
    }
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) {
      error = "is not a scalable font (its glyphs are bitmaps of fixed sizes)";
      return false;
    }
    return true;
  }

  void VerticalMetrics(int size, double& ascent, double& descent, double& lineHeight) override {
    double scale = Scale(size);
    ascent = face_->ascender * scale;
    descent = -face_->descender * scale;
    lineHeight = face_->height * scale;
  }

  int GlyphIndex(char32_t point) override {
    return static_cast<int>(FT_Get_Char_Index(face_, point));
  }

  double Advance(int glyph, int size) override {
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face_, static_cast<FT_UInt>(glyph), kLoadFlags | FT_LOAD_NO_SCALE,
                       &advance) != 0)
      return 0;
    return static_cast<double>(advance) * Scale(size);
  }

  double Kerning(int left, int right, int size) override {
    FT_Vector kern{0, 0};
    if (!FT_HAS_KERNING(face_) ||
        FT_Get_Kerning(face_, static_cast<FT_UInt>(left), static_cast<FT_UInt>(right),
                       FT_KERNING_UNSCALED, &kern) != 0)
      return 0;
    return static_cast<double>(kern.x) * Scale(size);
  }

  GlyphBitmap Render(int glyph, int size, double shift) override {
    GlyphBitmap made;
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) != 0 ||
        FT_Load_Glyph(face_, static_cast<FT_UInt>(glyph), kLoadFlags) != 0 ||
        face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return made;
    FT_Outline& outline = face_->glyph->outline;
    FT_Outline_Translate(&outline, std::lround(shift * kSixtyFourths), 0);
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const long limit = static_cast<long>(kMaxGlyphEms) * size * kSixtyFourths;
    if (box.xMin < -limit || box.xMax > limit || box.yMin < -limit || box.yMax > limit) return made;
    if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) return made;
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
      return made;
    made.width = static_cast<int>(bitmap.width);
    made.height = static_cast<int>(bitmap.rows);
    made.left = face_->glyph->bitmap_left;
    made.top = -face_->glyph->bitmap_top;
    made.coverage.resize(static_cast<std::size_t>(made.width) * made.height);
    for (int row = 0; row < made.height; ++row)
      std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, made.width,
                  made.coverage.begin() + static_cast<std::ptrdiff_t>(row) * made.width);
    return made;
  }

 private:
  double Scale(int size) const { return static_cast<double>(size) / face_->units_per_EM; }

  std::vector<std::uint8_t> bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace

std::unique_ptr<FontFace> OpenFontBytes(std::vector<std::uint8_t> bytes, std::string& error) {
  auto face = std::make_unique<FreeTypeFace>();
  if (!face->Open(std::move(bytes), error)) return nullptr;
  return face;
}

std::unique_ptr<FontFace> OpenFontFile(const std::filesystem::path& path, std::string& error) {
  std::string name = common::Utf8Of(path);
  std::uintmax_t size = 0;
  std::vector<std::uint8_t> bytes;
  if (!media::RegularFileSize(name, size, error)) return nullptr;
  if (size > kMaxFontFile) {
    error = "is larger than a font klavctl reads (32 MiB)";
    return nullptr;
  }
  if (!media::ReadFileStart(name, size, bytes, error)) return nullptr;
  return OpenFontBytes(std::move(bytes), error);
}

}  // namespace show
