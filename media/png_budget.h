// PNG files within a byte budget: a frame that must cross the panel's wire in a bounded time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/png_writer.h"

namespace media {

// The pixels as a PNG of at most `maxBytes`: lossless when that fits, else reduced to the most
// colours (256, 128, ... 2) whose file fits, by QuantizeRgb. Larger than `maxBytes` only when
// two colours do not fit either. Empty when memory runs out.
std::vector<std::uint8_t> EncodePngWithin(const std::uint8_t* rgb, int width, int height,
                                          std::size_t maxBytes, PngMode mode);

}  // namespace media
