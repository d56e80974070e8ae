#include "media/animation_prep.h"

#include "media/decode_animation.h"
#include "media/media_kind.h"
#include "media/picture_prep.h"

namespace media {

namespace {

constexpr int kRgbaChannels = 4;
// A canvas larger than a screen is no animation a panel shows; each frame costs its canvas.
constexpr long long kMaxCanvasPixels = 16'000'000;
constexpr int kMaxFrames = 1000;
// The pixels composited in all: a thousand frames of a 640x480 canvas, decoded in seconds.
constexpr long long kMaxWork = 320'000'000;
// What the prepared frames may hold: a few hundred frames of the whole panel.
constexpr std::size_t kMaxPreparedBytes = 64u << 20;

}  // namespace

bool IsAnimation(std::span<const std::uint8_t> file) {
  return IsAnimatedGif(file) || IsAnimatedWebp(file);
}

bool PrepareAnimation(std::span<const std::uint8_t> file, const FitRequest& request,
                      std::vector<AnimationFrame>& frames, std::string& error) {
  frames.clear();
  std::size_t held = 0;
  bool tooMuch = false;
  AnimationBounds bounds{{kMaxCanvasPixels, 0, 0, 0}, kMaxFrames, kMaxWork};
  DecodeResult result = DecodeAnimation(
      file, bounds,
      [&](const std::uint8_t* rgba, int width, int height, int delayMs) {
        Picture fitted =
            PreparePixels(rgba, width, height, static_cast<std::size_t>(width) * kRgbaChannels,
                          kRgbaChannels, request);
        held += fitted.rgb.size();
        if (held > kMaxPreparedBytes) {
          tooMuch = true;
          return false;
        }
        frames.push_back({std::move(fitted), delayMs});
        return true;
      },
      error);
  if (tooMuch) {
    error = "has more frames than klav keeps at this size (" +
            std::to_string(kMaxPreparedBytes >> 20) + " MiB of prepared frames)";
    result = DecodeResult::TooLarge;
  }
  if (result == DecodeResult::Decoded && frames.empty()) {
    error = "holds no frame to show";
    result = DecodeResult::Damaged;
  }
  if (result != DecodeResult::Decoded) frames.clear();
  return result == DecodeResult::Decoded;
}

}  // namespace media
