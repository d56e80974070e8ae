// A frame within a byte budget: a dashboard with a photograph is reduced to a palette that fits,
// close to the lossless frame by SSIM, with its text and flat areas exact; a whole photograph
// keeps the SSIM bound before the byte bound; a frame that fits already stays lossless. Judged
// on the decoded pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/png_budget.h"
#include "media/ssim.h"
#include "media/text_drawing.h"
#include "png_read.h"

namespace {

constexpr int kWidth = 240, kHeight = 320;
constexpr std::size_t kFrameBytes = 16 * 1024;
constexpr int kStripTop = 40;

// The fixture's photograph strip, 240 pixels wide.
ReadPng PhotographStrip() {
  std::ifstream file(KLAV_FIXTURES "/photo-strip.png", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ReadPng strip = ReadPngFile(bytes);
  EXPECT_EQ(strip.error, "");
  EXPECT_EQ(strip.width, kWidth);
  return strip;
}

// A busy dashboard: a title bar, a photograph strip, bars, a graph and lines of text.
std::vector<std::uint8_t> Dashboard(bool withPhotograph) {
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 0);
  media::RgbCanvas canvas{rgb.data(), kWidth, kHeight};
  media::FillRect(canvas, 0, 0, kWidth, kHeight, {16, 24, 48});
  media::FillRect(canvas, 0, 0, kWidth, 36, {30, 58, 95});
  media::DrawText(canvas, "CPU 42%  GPU 61C", 8, 6, 2, {255, 255, 255});
  if (withPhotograph) {
    ReadPng strip = PhotographStrip();
    for (int y = 0; y < strip.height; ++y)
      std::copy_n(&strip.rgb[static_cast<std::size_t>(y) * kWidth * 3], kWidth * 3,
                  &rgb[static_cast<std::size_t>(kStripTop + y) * kWidth * 3]);
  }
  const media::Colour bars[] = {{231, 76, 60}, {46, 204, 113}, {52, 152, 219}, {241, 196, 15}};
  for (int i = 0; i < 4; ++i)
    media::FillRect(canvas, 12 + i * 30, 300 - (i + 2) * 12, 36 + i * 30, 300, bars[i]);
  for (int x = 130; x < 230; ++x)
    media::FillRect(canvas, x, 250 - static_cast<int>(30 * std::sin(x / 9.0)), x + 1,
                    252 - static_cast<int>(30 * std::sin(x / 9.0)), {0, 255, 128});
  for (int line = 0; line < 3; ++line)
    media::DrawText(canvas, "fan 1200 rpm  disk 412 MB/s", 8, 160 + line * 14, 1, {200, 200, 200});
  return rgb;
}

TEST(PngBudget, APhotographFrameIsReducedWithinTheBoundsAndItsTextStaysExact) {
  std::vector<std::uint8_t> frame = Dashboard(true);
  std::vector<std::uint8_t> lossless =
      media::EncodePngRgb(frame.data(), kWidth, kHeight, media::PngMode::Fast);
  ASSERT_GT(lossless.size(), kFrameBytes) << "the fixture no longer needs reducing";
  for (media::PngMode mode : {media::PngMode::Fast, media::PngMode::Smallest}) {
    int colours = 0;
    std::vector<std::uint8_t> png =
        media::EncodePngWithin(frame.data(), kWidth, kHeight, kFrameBytes, mode, &colours);
    EXPECT_LE(png.size(), kFrameBytes);
    EXPECT_GE(colours, 2);
    EXPECT_LE(colours, 256);
    // The next such frame starts where this one ended, and comes out the same.
    int again = colours;
    EXPECT_EQ(media::EncodePngWithin(frame.data(), kWidth, kHeight, kFrameBytes, mode, &again),
              png);
    EXPECT_EQ(again, colours);
    ReadPng decoded = ReadPngFile(png);
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.width, kWidth);
    ASSERT_EQ(decoded.height, kHeight);
    EXPECT_GE(media::LumaSsim(frame.data(), decoded.rgb.data(), kWidth, kHeight),
              media::kMinReducedSsim);
    // The title bar and its text, above the photograph, keep every pixel.
    EXPECT_TRUE(
        std::equal(frame.begin(), frame.begin() + kStripTop * kWidth * 3, decoded.rgb.begin()));
  }
}

// A photograph over the whole frame cannot fit 16 KiB that closely: it keeps the SSIM bound
// and comes out larger.
TEST(PngBudget, AWholePhotographKeepsTheSsimBoundOverTheByteBound) {
  ReadPng strip = PhotographStrip();
  std::vector<std::uint8_t> frame(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(&strip.rgb[static_cast<std::size_t>(y % strip.height) * kWidth * 3], kWidth * 3,
                &frame[static_cast<std::size_t>(y) * kWidth * 3]);
  int colours = 0;
  std::vector<std::uint8_t> png = media::EncodePngWithin(frame.data(), kWidth, kHeight, kFrameBytes,
                                                         media::PngMode::Fast, &colours);
  ReadPng decoded = ReadPngFile(png);
  ASSERT_EQ(decoded.error, "");
  EXPECT_GT(png.size(), kFrameBytes);
  EXPECT_GE(media::LumaSsim(frame.data(), decoded.rgb.data(), kWidth, kHeight),
            media::kMinReducedSsim);
  EXPECT_LT(png.size(),
            media::EncodePngRgb(frame.data(), kWidth, kHeight, media::PngMode::Fast).size());
}

// A stream of frames sends the files single frames would get: reduced while the photograph is
// there, whether or not its lossless file was made again; lossless as soon as it is gone.
TEST(PngBudget, AStreamOfFramesGetsEachFramesOwnFile) {
  std::vector<std::uint8_t> photograph = Dashboard(true), changed = photograph,
                            plain = Dashboard(false);
  media::RgbCanvas canvas{changed.data(), kWidth, kHeight};
  media::DrawText(canvas, "CPU 43%  GPU 62C", 8, 6, 2, {255, 255, 255});
  media::FrameStream stream;
  int colours = 0;
  for (int frame = 0; frame < 10; ++frame) {
    const std::vector<std::uint8_t>& pixels = frame % 2 ? changed : photograph;
    std::vector<std::uint8_t> png = media::EncodeFrameWithin(
        pixels.data(), kWidth, kHeight, kFrameBytes, media::PngMode::Fast, stream);
    EXPECT_EQ(png, media::EncodePngWithin(pixels.data(), kWidth, kHeight, kFrameBytes,
                                          media::PngMode::Fast, &colours))
        << "frame " << frame;
    EXPECT_LE(png.size(), kFrameBytes);
    EXPECT_EQ(stream.colours, colours);
  }
  std::vector<std::uint8_t> png = media::EncodeFrameWithin(
      plain.data(), kWidth, kHeight, kFrameBytes, media::PngMode::Fast, stream);
  EXPECT_TRUE(ReadPngFile(png).rgb == plain);
  EXPECT_EQ(stream.colours, 0);
}

TEST(PngBudget, AFrameThatFitsStaysLossless) {
  std::vector<std::uint8_t> frame = Dashboard(false);
  int colours = 64;  // a reduced frame came before
  std::vector<std::uint8_t> png = media::EncodePngWithin(frame.data(), kWidth, kHeight, kFrameBytes,
                                                         media::PngMode::Fast, &colours);
  EXPECT_EQ(png, media::EncodePngRgb(frame.data(), kWidth, kHeight, media::PngMode::Fast));
  EXPECT_EQ(colours, 0);
  EXPECT_TRUE(ReadPngFile(png).rgb == frame);
}

}  // namespace
