// The whole picture road over arbitrary bytes, as klavctl takes a file: decode within bounds,
// EXIF orientation, fit to the panel, PNG encoding. A picture comes out at the size asked for;
// anything else is refused with one sentence.
#include "fuzz_input.h"
#include "media/picture_prep.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 320;
constexpr media::Fit kFits[] = {media::Fit::Cover, media::Fit::Contain, media::Fit::Stretch};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> file(data, size);
  // The fit comes from the length, so that every byte stays the file's.
  media::FitRequest request{kWidth, kHeight, kFits[size % 3], {0x12, 0x34, 0x56}};
  media::Picture picture;
  std::string error;
  if (media::PreparePicture(file, request, picture, error)) {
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
