#include "media/ssim.h"

#include <algorithm>
#include <cstddef>

#include "media/picture.h"

namespace media {

double LumaSsim(const std::uint8_t* x, const std::uint8_t* y, int width, int height) {
  constexpr int kWindow = 8, kStep = 4;
  // The usual constants for 8-bit samples: (0.01 * 255)^2 and (0.03 * 255)^2.
  constexpr double c1 = 6.5025, c2 = 58.5225;
  auto luma = [&](const std::uint8_t* rgb, int px, int py) {
    const std::uint8_t* p = rgb + (static_cast<std::size_t>(py) * width + px) * kRgbChannels;
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  };
  const int windowWidth = std::min(kWindow, width), windowHeight = std::min(kWindow, height);
  double total = 0;
  int windows = 0;
  for (int top = 0; top + windowHeight <= height; top += kStep)
    for (int left = 0; left + windowWidth <= width; left += kStep) {
      double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
      for (int j = top; j < top + windowHeight; ++j)
        for (int i = left; i < left + windowWidth; ++i) {
          double a = luma(x, i, j), b = luma(y, i, j);
          sx += a, sy += b, sxx += a * a, syy += b * b, sxy += a * b;
        }
      double n = static_cast<double>(windowWidth) * windowHeight;
      double mx = sx / n, my = sy / n;
      double vx = sxx / n - mx * mx, vy = syy / n - my * my, cov = sxy / n - mx * my;
      total += (2 * mx * my + c1) * (2 * cov + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
      ++windows;
    }
  return windows ? total / windows : 1.0;
}

}  // namespace media
