// One typeface's outlines as a Font lays text out in them: its glyphs, their advances and
// kerning, and each glyph rasterised to coverage. Two rasterisers stand behind it: stb_truetype
// for the faces klavctl carries, FreeType for a user's font file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace show {

// A glyph's coverage from 0 to 255, `left` and `top` from the pen on the baseline.
struct GlyphBitmap {
  int width = 0, height = 0, left = 0, top = 0;
  std::vector<std::uint8_t> coverage;
};

class FontFace {
 public:
  virtual ~FontFace() = default;
  // From the baseline up and down and from one baseline to the next, in pixels at `size`
  // pixels to the em.
  virtual void VerticalMetrics(int size, double& ascent, double& descent, double& lineHeight) = 0;
  // The glyph of a code point; 0, the missing-glyph box, when the face lacks it.
  virtual int GlyphIndex(char32_t point) = 0;
  virtual double Advance(int glyph, int size) = 0;
  virtual double Kerning(int left, int right, int size) = 0;
  // The glyph drawn `shift` pixels (0 to 1) right of a whole pixel.
  virtual GlyphBitmap Render(int glyph, int size, double shift) = 0;
};

// The faces carried inside klavctl, by the names a configuration gives them.
std::unique_ptr<FontFace> OpenCarriedFace(std::string_view name);
// The carried faces' names, the default first.
std::vector<std::string_view> CarriedFaceNames();
constexpr std::string_view kDefaultFace = "sans";

// A user's font file (TrueType, OpenType, or another scalable format FreeType reads): nullptr
// with `error` completing a sentence that starts with the file's name when it cannot be read
// or is no font.
std::unique_ptr<FontFace> OpenFontFile(const std::filesystem::path& path, std::string& error);
// The same over bytes already read, kept by the face.
std::unique_ptr<FontFace> OpenFontBytes(std::vector<std::uint8_t> bytes, std::string& error);

}  // namespace show
