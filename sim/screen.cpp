/*
 * Holds one RGB buffer the size of the glass and redraws it from a decoded picture file, turned
 * and cropped, or from centred lines of text. Both ways of drawing repaint the whole buffer, so
 * nothing of the last frame shows through, and the PNG is made from whatever was drawn last. A
 * picture is decoded before the buffer is touched, which is why a refused file leaves the earlier
 * frame standing.
 */
#include "sim/screen.h"

#include <algorithm>
#include <string>

#include "media/decode.h"
#include "media/png_writer.h"
#include "media/text_drawing.h"

namespace sim {
namespace {

constexpr media::Colour kCardColour{0x1E, 0x22, 0x2A};
constexpr media::Colour kTextColour{0xFF, 0xFF, 0xFF};
constexpr int kTextScale = 2;
// The largest side of a picture that the glass decodes; it crops anything above its own size.
constexpr int kLargestPictureSide = 4096;
constexpr int kRgba = 4;
constexpr int kAlpha = 3;

// Offset of a pixel in rows of `width` pixels of `channels` bytes.
std::size_t PixelAt(int x, int y, int width, int channels) {
  // Widened before multiplying, so the product is not formed in int. Pixel (2, 1) in rows of 10
  // RGB pixels starts at byte (1 * 10 + 2) * 3 = 36.
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)) *
         static_cast<std::size_t>(channels);
}

}  // namespace

Glass::Glass() : rgb_(std::size_t{kGlassWidth} * kGlassHeight * 3, 0) {}

Glass::Shown Glass::ShowPicture(std::span<const std::uint8_t> file, std::uint32_t direction) {
  // A small file may declare a huge picture: its size decides before any pixel is decoded.
  const media::DecodeBounds bounds{
      static_cast<long long>(kLargestPictureSide) * kLargestPictureSide, kLargestPictureSide, 0, 0};
  media::DecodedPicture picture;
  std::string error;
  media::DecodeResult result = media::DecodePicture(file, bounds, picture, error);
  if (result == media::DecodeResult::TooLarge) return Shown::TooLarge;
  if (result != media::DecodeResult::Decoded) return Shown::NoPicture;
  const int width = picture.width, height = picture.height, channels = picture.channels;
  // Cleared only once decoding has succeeded; a picture smaller than the glass then leaves black
  // around it.
  std::fill(rgb_.begin(), rgb_.end(), std::uint8_t{0});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int gx = x, gy = y;
      if (direction == 90) {
        // In a picture 4 wide and 2 high, the top left pixel (0, 0) goes to (1, 0) and the top
        // right pixel (3, 0) to (1, 3): the top edge becomes the right edge.
        gx = height - 1 - y;
        gy = x;
      } else if (direction == 180) {
        gx = width - 1 - x;
        gy = height - 1 - y;
      } else if (direction == 270) {
        gx = y;
        gy = width - 1 - x;
      }
      // No turn gives a negative position, since x < width and y < height, so the far edges are
      // the ones to test.
      if (gx >= kGlassWidth || gy >= kGlassHeight) continue;
      const std::uint8_t* p = picture.pixels.data() + PixelAt(x, y, width, channels);
      std::uint8_t* g = &rgb_[PixelAt(gx, gy, kGlassWidth, 3)];
      // Transparent parts show the black of an unlit glass.
      unsigned alpha = channels == kRgba ? p[kAlpha] : 255;
      // Adding 127 rounds to the nearest value: colour 201 at alpha 128 gives 25855 / 255 = 101,
      // where plain division would give 100.
      for (int c = 0; c < 3; ++c) g[c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
    }
  }
  return Shown::Picture;
}

void Glass::ShowCard(std::string_view text) {
  media::RgbCanvas canvas{rgb_.data(), kGlassWidth, kGlassHeight};
  media::FillRect(canvas, 0, 0, kGlassWidth, kGlassHeight, kCardColour);
  std::vector<std::string_view> lines;
  // The bound includes text.size(), so an empty text gives one empty line and a closing line break
  // adds one. With no break left, find returns npos, min cuts it to the size, and start moves past
  // the bound to end the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  constexpr int kLinePixels = media::kFontLineHeight * kTextScale;
  int top = (kGlassHeight - static_cast<int>(lines.size()) * kLinePixels) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int left = (kGlassWidth - media::TextWidth(lines[i]) * kTextScale) / 2;
    media::DrawText(canvas, lines[i], left, top + static_cast<int>(i) * kLinePixels, kTextScale,
                    kTextColour);
  }
}

std::vector<std::uint8_t> Glass::Png() const {
  return media::EncodePngRgb(rgb_.data(), kGlassWidth, kGlassHeight, media::PngMode::Fast);
}

}  // namespace sim
