// A frame within a byte budget: a dashboard with a photograph is reduced to a palette that fits,
// close to the lossless frame by SSIM, with its text and flat areas exact; a frame that fits
// already stays lossless. Judged on the decoded pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/png_budget.h"
#include "media/text_drawing.h"
#include "png_read.h"

namespace {

constexpr int kWidth = 240, kHeight = 320;
constexpr std::size_t kFrameBytes = 16 * 1024;
constexpr int kStripTop = 40;

// SSIM of the luma of two pictures over 8x8 windows a step of 4 apart, averaged.
double Ssim(const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y, int width,
            int height) {
  auto luma = [&](const std::vector<std::uint8_t>& rgb, int px, int py) {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(py) * width + px) * 3];
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  };
  constexpr int kWindow = 8, kStep = 4;
  constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  int windows = 0;
  for (int top = 0; top + kWindow <= height; top += kStep)
    for (int left = 0; left + kWindow <= width; left += kStep) {
      double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, n = kWindow * kWindow;
      for (int j = top; j < top + kWindow; ++j)
        for (int i = left; i < left + kWindow; ++i) {
          double a = luma(x, i, j), b = luma(y, i, j);
          sx += a, sy += b, sxx += a * a, syy += b * b, sxy += a * b;
        }
      double mx = sx / n, my = sy / n, vx = sxx / n - mx * mx, vy = syy / n - my * my,
             cov = sxy / n - mx * my;
      total += (2 * mx * my + c1) * (2 * cov + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
      ++windows;
    }
  return total / windows;
}

// A busy dashboard: a title bar, a photograph strip, bars, a graph and lines of text.
std::vector<std::uint8_t> Dashboard(bool withPhotograph) {
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 0);
  media::RgbCanvas canvas{rgb.data(), kWidth, kHeight};
  media::FillRect(canvas, 0, 0, kWidth, kHeight, {16, 24, 48});
  media::FillRect(canvas, 0, 0, kWidth, 36, {30, 58, 95});
  media::DrawText(canvas, "CPU 42%  GPU 61C", 8, 6, 2, {255, 255, 255});
  if (withPhotograph) {
    std::ifstream file(KLAV_FIXTURES "/photo-strip.png", std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    ReadPng strip = ReadPngFile(bytes);
    EXPECT_EQ(strip.error, "");
    EXPECT_EQ(strip.width, kWidth);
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
    EXPECT_GE(Ssim(frame, decoded.rgb, kWidth, kHeight), 0.97);
    // The title bar and its text, above the photograph, keep every pixel.
    EXPECT_TRUE(
        std::equal(frame.begin(), frame.begin() + kStripTop * kWidth * 3, decoded.rgb.begin()));
  }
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
