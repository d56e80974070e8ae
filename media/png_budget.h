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

// What a stream of frames of one size carries from one frame to the next.
struct FrameStream {
  // The count of colours the last frame was reduced to (0: it was lossless).
  int colours = 0;
  // The last lossless file's size, the pixels it was measured on, and the frames since.
  std::size_t losslessBytes = 0;
  std::vector<std::uint8_t> measured;
  int sinceMeasured = 0;
};

// EncodePngWithin for a stream of similar frames (a dashboard redrawn every second): the same
// files, but while the lossless file stays at least twice the budget it is made only every
// eighth frame, or when more than an eighth of the pixels changed since it was, since a frame
// so far over cannot fit losslessly with fewer changes. A frame that fits losslessly is sent
// losslessly from the first frame with many changes on.
std::vector<std::uint8_t> EncodeFrameWithin(const std::uint8_t* rgb, int width, int height,
                                            std::size_t maxBytes, PngMode mode,
                                            FrameStream& stream);

}  // namespace media
