/*
 * Shrinks an RGB picture by averaging whole blocks of pixels into one. Each output row adds its
 * source rows into one running sum per channel and column, then divides by the pixels the box
 * really covered. With linear light asked for, samples pass through one lookup table before
 * summing and the mean through another after it; otherwise the bytes are averaged as they are.
 */
#include "media/box_reduce.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace media {

namespace {

// Linear light in 16 bits, read back to sRGB through a table of 14 bits: every code value of
// the darks survives the round trip.
constexpr int kLinearMax = 65535;
constexpr int kBackBits = 14;
constexpr int kBackShift = 16 - kBackBits;

struct SrgbTables {
  std::array<std::uint16_t, 256> toLinear{};
  std::array<std::uint8_t, 1 << kBackBits> toEncoded{};
};

// Built once, on the first call, and shared read-only afterwards; C++ makes that initialisation
// safe across threads.
const SrgbTables& Tables() {
  static const SrgbTables tables = [] {
    SrgbTables t;
    for (int i = 0; i < 256; ++i) {
      double c = i / 255.0;
      double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      t.toLinear[i] = static_cast<std::uint16_t>(std::lround(l * kLinearMax));
    }
    for (std::size_t i = 0; i < t.toEncoded.size(); ++i) {
      // Dividing by size - 1 puts the last entry at exactly 1.0, so full light encodes to 255.
      double l = static_cast<double>(i) / static_cast<double>(t.toEncoded.size() - 1);
      double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      t.toEncoded[i] = static_cast<std::uint8_t>(std::lround(c * 255));
    }
    return t;
  }();
  return tables;
}

// Where box `index` of `boxes` ends along a side of `size` pixels: the last box takes the
// remainder too, so that no sliver of a few pixels weighs as much as a whole box.
int BoxEnd(int index, int boxes, int factor, int size) {
  // With size 10 and factor 4 there are two boxes: the first ends at 4, the last at 10 and so
  // spans six pixels.
  return index == boxes - 1 ? size : std::min(size, (index + 1) * factor);
}

}  // namespace

Picture ReduceByBoxes(const std::uint8_t* rgb, int width, int height, std::size_t stride,
                      int factor, bool linearLight) {
  const SrgbTables& tables = Tables();
  Picture out;
  // A side shorter than the factor still gives one pixel, averaged over the whole side; width and
  // height must be at least 1, or count below is zero.
  out.width = std::max(1, width / factor);
  out.height = std::max(1, height / factor);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * kRgbChannels);
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(out.width) * kRgbChannels);
  for (int oy = 0; oy < out.height; ++oy) {
    // The sums are reused, so each output row must start from zero.
    std::fill(sums.begin(), sums.end(), 0);
    const int top = oy * factor, bottom = BoxEnd(oy, out.height, factor, height);
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = rgb + static_cast<std::size_t>(y) * stride;
      for (int ox = 0; ox < out.width; ++ox) {
        std::uint64_t* sum = &sums[static_cast<std::size_t>(ox) * kRgbChannels];
        const int right = BoxEnd(ox, out.width, factor, width);
        for (int x = ox * factor; x < right; ++x) {
          const std::uint8_t* p = row + static_cast<std::size_t>(x) * kRgbChannels;
          if (linearLight) {
            sum[0] += tables.toLinear[p[0]];
            sum[1] += tables.toLinear[p[1]];
            sum[2] += tables.toLinear[p[2]];
          } else {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
          }
        }
      }
    }
    std::uint8_t* outRow = &out.rgb[static_cast<std::size_t>(oy) * out.width * kRgbChannels];
    for (int ox = 0; ox < out.width; ++ox) {
      const std::uint64_t count = static_cast<std::uint64_t>(bottom - top) *
                                  (BoxEnd(ox, out.width, factor, width) - ox * factor);
      for (int c = 0; c < kRgbChannels; ++c) {
        // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
        const std::uint64_t mean =
            (sums[static_cast<std::size_t>(ox) * kRgbChannels + c] + count / 2) / count;
        // The shift drops two bits, so the largest mean, 65535, lands on 16383, the table's last
        // index.
        outRow[ox * kRgbChannels + c] =
            linearLight ? tables.toEncoded[mean >> kBackShift] : static_cast<std::uint8_t>(mean);
      }
    }
  }
  return out;
}

}  // namespace media
