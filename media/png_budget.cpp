#include "media/png_budget.h"

#include <new>

#include "media/quantize.h"

namespace media {

std::vector<std::uint8_t> EncodePngWithin(const std::uint8_t* rgb, int width, int height,
                                          std::size_t maxBytes, PngMode mode) {
  std::vector<std::uint8_t> png = EncodePngRgb(rgb, width, height, mode);
  if (png.empty() || png.size() <= maxBytes) return png;
  constexpr int kMostColours = 256, kFewestColours = 2;
  try {
    for (int colours = kMostColours; colours >= kFewestColours; colours /= 2) {
      std::vector<std::uint8_t> reduced = QuantizeRgb(rgb, width, height, colours);
      std::vector<std::uint8_t> candidate = EncodePngRgb(reduced.data(), width, height, mode);
      if (candidate.empty()) return {};
      if (candidate.size() < png.size()) png.swap(candidate);
      if (png.size() <= maxBytes) break;
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  return png;
}

}  // namespace media
