// A user's font file as klavctl show takes one: read by FreeType within its bounds, then text
// laid out and drawn in it at a few sizes. A font is refused with one sentence or drawn, and
// its ink stays on the canvas.
#include "fuzz_input.h"
#include "show/font.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// The smallest and a large size the configuration allows, and one between.
constexpr int kSizes[] = {4, 23, 400};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::unique_ptr<show::FontFace> face =
      show::OpenFontBytes(std::vector<std::uint8_t>(data, data + size), error);
  if (!face) {
    fuzz::Require(!error.empty() && error.find('\n') == std::string::npos,
                  "a refusal is one sentence");
    return 0;
  }
  show::Font font(std::move(face));
  media::Picture picture{kWidth, kHeight, {}};
  picture.rgb.resize(std::size_t{kWidth} * kHeight * media::kRgbChannels);
  show::Canvas canvas(picture);
  for (int textSize : kSizes) {
    font.Metrics(textSize);
    font.Width("Ag 0.75 W%\xE2\x80\x94\xFF", textSize);
    font.Draw(canvas, "Ag 0.75 W%\xE2\x80\x94\xFF", 1.25, kHeight / 2, textSize, {255, 255, 255});
  }
  fuzz::Require(picture.rgb.size() == std::size_t{kWidth} * kHeight * media::kRgbChannels,
                "drawing keeps the canvas's size");
  return 0;
}
