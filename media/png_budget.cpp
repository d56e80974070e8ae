#include "media/png_budget.h"

#include <new>

#include "media/quantize.h"
#include "media/ssim.h"

namespace media {

std::vector<std::uint8_t> EncodePngWithin(const std::uint8_t* rgb, int width, int height,
                                          std::size_t maxBytes, PngMode mode, int* colours) {
  constexpr int kMostColours = 256, kFewestColours = 2;
  int used = 0;
  std::vector<std::uint8_t> png = EncodePngRgb(rgb, width, height, mode);
  try {
    if (!png.empty() && png.size() > maxBytes) {
      // The reduced frame's file, empty when it would look too unlike the frame.
      auto reduced = [&](int count) {
        std::vector<std::uint8_t> pixels = QuantizeRgb(rgb, width, height, count);
        if (LumaSsim(rgb, pixels.data(), width, height) < kMinReducedSsim)
          return std::vector<std::uint8_t>();
        std::vector<std::uint8_t> file = EncodePngRgb(pixels.data(), width, height, mode);
        if (file.empty()) throw std::bad_alloc();
        return file;
      };
      // A frame like the one before most often fits where that one did; when that look is
      // too poor, the search starts again from the most colours.
      int start =
          colours && *colours >= kFewestColours ? std::min(*colours, kMostColours) : kMostColours;
      for (bool again = true; again;) {
        again = false;
        int count = start;
        bool fits = false;
        for (; count >= kFewestColours; count /= 2) {
          std::vector<std::uint8_t> candidate = reduced(count);
          // Fewer colours only look worse.
          if (candidate.empty()) {
            again = count == start && start != kMostColours && !used;
            break;
          }
          if (candidate.size() < png.size()) png.swap(candidate), used = count;
          if ((fits = png.size() <= maxBytes)) break;
        }
        // Halving overshoots by up to half the colours: the count between often fits too.
        if (fits && count < start) {
          std::vector<std::uint8_t> between = reduced(count + count / 2);
          if (!between.empty() && between.size() <= maxBytes)
            png.swap(between), used = count + count / 2;
        }
        start = kMostColours;
      }
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (colours) *colours = used;
  return png;
}

}  // namespace media
