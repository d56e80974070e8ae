#include "media/png_budget.h"

#include <algorithm>
#include <new>

#include "media/picture.h"
#include "media/quantize.h"
#include "media/ssim.h"

namespace media {

namespace {

constexpr int kMostColours = 256, kFewestColours = 2;
// A stream's lossless file this many times over the budget does not come under it with a few
// changed pixels: it is measured again only every kMeasureEvery frames or once more than
// 1/kChangedShare of the pixels differ from those it was measured on.
constexpr std::size_t kClearlyOver = 2;
constexpr int kMeasureEvery = 8;
constexpr std::size_t kChangedShare = 8;

int StartOf(int colours) {
  return colours >= kFewestColours ? std::min(colours, kMostColours) : kMostColours;
}

// The frame reduced to the most colours whose file fits, the search starting at `start`. `png`
// holds the lossless file, or nothing when it was not made, and receives the smallest file
// found that keeps the frame close; `used` receives its count of colours (0: none was).
void ReduceToFit(const std::uint8_t* rgb, int width, int height, std::size_t maxBytes, PngMode mode,
                 int start, std::vector<std::uint8_t>& png, int& used) {
  // The reduced frame's file, empty when it would look too unlike the frame.
  auto reduced = [&](int count) {
    std::vector<std::uint8_t> pixels = QuantizeRgb(rgb, width, height, count);
    if (LumaSsim(rgb, pixels.data(), width, height) < kMinReducedSsim)
      return std::vector<std::uint8_t>();
    std::vector<std::uint8_t> file = EncodePngRgb(pixels.data(), width, height, mode);
    if (file.empty()) throw std::bad_alloc();
    return file;
  };
  // A frame like the one before most often fits where that one did; when that look is too poor,
  // the search starts again from the most colours.
  used = 0;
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
      if (png.empty() || candidate.size() < png.size()) png.swap(candidate), used = count;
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

// Whether more than 1/kChangedShare of the pixels differ between two pictures of one size.
bool ManyChanged(const std::uint8_t* rgb, const std::vector<std::uint8_t>& before) {
  const std::size_t pixels = before.size() / kRgbChannels, allowed = pixels / kChangedShare;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.size(); i += kRgbChannels)
    if ((rgb[i] != before[i] || rgb[i + 1] != before[i + 1] || rgb[i + 2] != before[i + 2]) &&
        ++changed > allowed)
      return true;
  return false;
}

}  // namespace

std::vector<std::uint8_t> EncodeFrameWithin(const std::uint8_t* rgb, int width, int height,
                                            std::size_t maxBytes, PngMode mode,
                                            FrameStream& stream) {
  const std::size_t bytes = static_cast<std::size_t>(width) * height * kRgbChannels;
  try {
    const bool known = stream.losslessBytes > kClearlyOver * maxBytes &&
                       stream.sinceMeasured + 1 < kMeasureEvery &&
                       stream.measured.size() == bytes && !ManyChanged(rgb, stream.measured);
    std::vector<std::uint8_t> png;
    if (known) {
      ++stream.sinceMeasured;
    } else {
      png = EncodePngRgb(rgb, width, height, mode);
      if (png.empty()) return {};
      stream.losslessBytes = png.size();
      // Only a file far over the budget is worth knowing the pixels of.
      if (png.size() > kClearlyOver * maxBytes)
        stream.measured.assign(rgb, rgb + bytes);
      else
        stream.measured.clear();
      stream.sinceMeasured = 0;
    }
    int used = 0;
    if (png.empty() || png.size() > maxBytes)
      ReduceToFit(rgb, width, height, maxBytes, mode, StartOf(stream.colours), png, used);
    // No reduction keeps the frame close enough: the lossless file after all.
    if (png.empty()) png = EncodePngRgb(rgb, width, height, mode);
    stream.colours = used;
    return png;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// One frame is a stream of its own: its lossless file is always made.
std::vector<std::uint8_t> EncodePngWithin(const std::uint8_t* rgb, int width, int height,
                                          std::size_t maxBytes, PngMode mode, int* colours) {
  FrameStream stream;
  stream.colours = colours ? *colours : 0;
  std::vector<std::uint8_t> png = EncodeFrameWithin(rgb, width, height, maxBytes, mode, stream);
  if (colours) *colours = stream.colours;
  return png;
}

}  // namespace media
