// A picture in memory as klavctl prepares it: 8-bit sRGB, three bytes a pixel, rows top down.
#pragma once

#include <cstdint>
#include <vector>

#include "media/png_writer.h"

namespace media {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

constexpr int kRgbChannels = 3;

// The picture as a PNG; see png_writer.h for which mode to use when.
inline std::vector<std::uint8_t> EncodePng(const Picture& picture,
                                           PngMode mode = PngMode::Smallest) {
  return media::EncodePngRgb(picture.rgb.data(), picture.width, picture.height, mode);
}

}  // namespace media
