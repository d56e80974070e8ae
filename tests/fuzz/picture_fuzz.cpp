// The whole picture road over arbitrary bytes, as klavctl takes a file: the sniffing of its
// kind, decode within bounds, EXIF orientation, fit, PNG encoding; an animation's frames as
// klavctl show prepares them. A picture comes out at the
// size asked for; anything else is refused with one sentence.
#include "fuzz_input.h"
#include "media/animation_prep.h"
#include "media/decode_animation.h"
#include "media/media_kind.h"
#include "media/picture_prep.h"

namespace {

// A tenth of the panel's sides: the decode, its bounds and the EXIF reading are klavctl's, while
// the fitting and encoding, the same code at any size, stay cheap enough for many runs a second.
constexpr int kWidth = 24;
constexpr int kHeight = 32;
constexpr media::Fit kFits[] = {media::Fit::Cover, media::Fit::Contain, media::Fit::Stretch};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> file(data, size);
  // The fit comes from the length, so that every byte stays the file's.
  media::FitRequest request{kWidth, kHeight, kFits[size % 3], {0x12, 0x34, 0x56}};
  media::Picture picture;
  std::string error;
  // The sniffing klavctl and the clip road do ahead of it walks the same bytes.
  media::HasPictureSignature(file);
  media::IsAnimatedGif(file);
  // An animation as klavctl show plays one: every frame composited and prepared.
  if (media::IsAnimation(file)) {
    std::vector<media::AnimationFrame> frames;
    std::string why;
    if (media::PrepareAnimation(file, request, frames, why)) {
      fuzz::Require(!frames.empty(), "a prepared animation has a frame");
      for (const media::AnimationFrame& frame : frames)
        fuzz::Require(frame.picture.width == kWidth && frame.picture.height == kHeight &&
                          frame.delayMs >= media::kMinFrameDelay,
                      "every frame has the size asked for and a delay a viewer shows");
    } else {
      fuzz::Require(!why.empty() && why.find('\n') == std::string::npos,
                    "a refused animation is one sentence");
    }
  }
  if (media::PreparePicture(file, request, picture, error)) {
    fuzz::Require(media::PictureFormatOf(file) != media::PictureFormat::None,
                  "a picture klavctl prepares has a picture's signature");
    fuzz::Require(picture.width == kWidth && picture.height == kHeight &&
                      picture.rgb.size() == std::size_t{kWidth} * kHeight * media::kRgbChannels,
                  "a prepared picture has the size asked for");
    fuzz::Require(!media::EncodePng(picture).empty(), "a prepared picture encodes");
  } else {
    fuzz::Require(!error.empty() && error.find('\n') == std::string::npos,
                  "a refusal is one sentence");
  }
  return 0;
}
