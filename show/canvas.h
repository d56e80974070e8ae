// Drawing on a picture with anti-aliased edges. Each pixel's share of a shape is a coverage
// from 0 to 255 and every blend is integer arithmetic, so that one drawing gives the same pixels
// on every platform.
#pragma once

#include <algorithm>

#include "media/picture.h"

namespace show {

constexpr int kFullCoverage = 255;
// Sixteen steps of coverage look as smooth as 255 on the panel's pixels, and keep a
// dashboard's colours few enough for a palette PNG: a frame's bytes on the wire halve.
constexpr int kCoverageSteps = 16;

// A rectangle of pixels, right and bottom edges excluded.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class Canvas {
 public:
  explicit Canvas(media::Picture& picture);

  int Width() const { return picture_.width; }
  int Height() const { return picture_.height; }

  void Fill(media::Rgb colour);
  // Drawing stays inside this box (and the picture) until the clip is set again.
  void SetClip(Box box);
  void ClearClip();
  // Where drawing lands now: a shape walks only the pixels of its box inside this one, so that
  // one mostly outside the picture costs its visible part.
  const Box& Clip() const { return clip_; }
  // Lays `colour` over the pixel with a coverage from 0 (nothing) to 255 (the colour alone).
  // Inline: every shape and glyph calls it once a pixel.
  void Blend(int x, int y, media::Rgb colour, int coverage) {
    if (coverage <= 0 || x < clip_.x0 || y < clip_.y0 || x >= clip_.x1 || y >= clip_.y1) return;
    coverage = std::min(coverage, kFullCoverage);
    coverage = (coverage * kCoverageSteps + kFullCoverage / 2) / kFullCoverage * kFullCoverage /
               kCoverageSteps;
    if (coverage == 0) return;
    std::uint8_t* p = picture_.rgb.data() +
                      (static_cast<std::size_t>(y) * picture_.width + x) * media::kRgbChannels;
    if (coverage == kFullCoverage) {
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
      return;
    }
    const int keep = kFullCoverage - coverage;
    p[0] = static_cast<std::uint8_t>((colour.r * coverage + p[0] * keep + 127) / kFullCoverage);
    p[1] = static_cast<std::uint8_t>((colour.g * coverage + p[1] * keep + 127) / kFullCoverage);
    p[2] = static_cast<std::uint8_t>((colour.b * coverage + p[2] * keep + 127) / kFullCoverage);
  }
  // A rectangle whose edges may fall between pixels: each pixel gets the share it holds.
  void FillRect(double x0, double y0, double x1, double y1, media::Rgb colour);
  // Another picture's pixels with its top-left corner at (left, top).
  void Paste(const media::Picture& source, int left, int top);

 private:
  media::Picture& picture_;
  Box clip_;
};

// The coverage of a share from 0 to 1 (clamped), rounded the same way everywhere.
int CoverageOf(double share);

}  // namespace show
