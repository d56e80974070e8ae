#include "media/png_budget.h"

#include <new>

#include "media/quantize.h"

namespace media {

std::vector<std::uint8_t> EncodePngWithin(const std::uint8_t* rgb, int width, int height,
                                          std::size_t maxBytes, PngMode mode, int* colours) {
  constexpr int kMostColours = 256, kFewestColours = 2;
  int used = 0;
  std::vector<std::uint8_t> png = EncodePngRgb(rgb, width, height, mode);
  try {
    if (!png.empty() && png.size() > maxBytes) {
      auto reduced = [&](int count) {
        std::vector<std::uint8_t> pixels = QuantizeRgb(rgb, width, height, count);
        return EncodePngRgb(pixels.data(), width, height, mode);
      };
      // A frame like the one before most often fits where that one did.
      const int start =
          colours && *colours >= kFewestColours ? std::min(*colours, kMostColours) : kMostColours;
      int count = start;
      for (; count >= kFewestColours; count /= 2) {
        std::vector<std::uint8_t> candidate = reduced(count);
        if (candidate.empty()) return {};
        if (candidate.size() < png.size()) png.swap(candidate), used = count;
        if (png.size() <= maxBytes) break;
      }
      // Halving overshoots by up to half the colours: the count between often fits too.
      if (count >= kFewestColours && count < start) {
        std::vector<std::uint8_t> between = reduced(count + count / 2);
        if (!between.empty() && between.size() <= maxBytes)
          png.swap(between), used = count + count / 2;
      }
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (colours) *colours = used;
  return png;
}

}  // namespace media
