// PNG files within a byte budget: a frame that must cross the panel's wire in a bounded time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/png_writer.h"

namespace media {

// The least SSIM (media/ssim.h) a reduced frame keeps against the frame.
inline constexpr double kMinReducedSsim = 0.97;

// The pixels as a PNG of at most `maxBytes` where that keeps them close: lossless when it fits,
// else reduced by QuantizeRgb to the most colours whose file fits (halving, then the count
// between the last two), never to one whose SSIM against the pixels is below kMinReducedSsim:
// a picture that cannot fit that closely comes out as the smallest file that keeps it (so
// larger than `maxBytes`, lossless when even 256 colours look too unlike it). The search
// starts at `*colours` when given and 2 or more (else at 256), and `*colours` receives the
// count used (0: lossless), so that a stream of similar frames pays for one reduction a frame.
// Empty when memory runs out.
std::vector<std::uint8_t> EncodePngWithin(const std::uint8_t* rgb, int width, int height,
                                          std::size_t maxBytes, PngMode mode,
                                          int* colours = nullptr);

}  // namespace media
