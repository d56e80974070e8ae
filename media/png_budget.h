// PNG files within a byte budget: a frame that must cross the panel's wire in a bounded time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/png_writer.h"

namespace media {

// The pixels as a PNG of at most `maxBytes`: lossless when that fits, else reduced by
// QuantizeRgb to the most colours whose file fits (halving, then the count between the last
// two). The search starts at `*colours` when given and 2 or more (else at 256), and `*colours`
// receives the count used (0: lossless), so that a stream of similar frames pays for one
// reduction a frame. Larger than `maxBytes` only when two colours do not fit either. Empty
// when memory runs out.
std::vector<std::uint8_t> EncodePngWithin(const std::uint8_t* rgb, int width, int height,
                                          std::size_t maxBytes, PngMode mode,
                                          int* colours = nullptr);

}  // namespace media
