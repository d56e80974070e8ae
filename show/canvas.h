// Drawing on a picture with anti-aliased edges. Each pixel's share of a shape is a coverage
// from 0 to 255 and every blend is integer arithmetic, so that one drawing gives the same pixels
// on every platform.
#pragma once

#include "media/picture.h"

namespace show {

constexpr int kFullCoverage = 255;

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
  void Blend(int x, int y, media::Rgb colour, int coverage);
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
