/*
 * Draws on a borrowed picture by writing its RGB bytes directly. FillRect turns fractional edges
 * into pixel shares, has CoverageOf round each to an integer and passes it to Blend, while Fill
 * and Paste copy whole rows without blending. The clip box bounds FillRect, Paste and Blend, but
 * not Fill.
 */
#include "show/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace show {

Canvas::Canvas(media::Picture& picture) : picture_(picture) {
  ClearClip();
}

void Canvas::Fill(media::Rgb colour) {
  const std::size_t row = static_cast<std::size_t>(picture_.width) * media::kRgbChannels;
  if (picture_.height <= 0 || row == 0) return;
  std::uint8_t* first = picture_.rgb.data();
  for (std::size_t i = 0; i < row; i += media::kRgbChannels) {
    first[i] = colour.r;
    first[i + 1] = colour.g;
    first[i + 2] = colour.b;
  }
  // The rest row by row from the first, which the copy does in wide stores.
  for (int y = 1; y < picture_.height; ++y)
    std::memcpy(first + static_cast<std::size_t>(y) * row, first, row);
}

void Canvas::SetClip(Box box) {
  // A box wholly outside comes out inverted, such as x from 250 to 240 on a 240-wide picture, and
  // the drawing tests then find no pixel to touch.
  clip_ = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, picture_.width),
           std::min(box.y1, picture_.height)};
}

void Canvas::ClearClip() {
  clip_ = {0, 0, picture_.width, picture_.height};
}

void Canvas::FillRect(double x0, double y0, double x1, double y1, media::Rgb colour) {
  x0 = std::max(x0, static_cast<double>(clip_.x0));
  y0 = std::max(y0, static_cast<double>(clip_.y0));
  x1 = std::min(x1, static_cast<double>(clip_.x1));
  y1 = std::min(y1, static_cast<double>(clip_.y1));
  if (x1 <= x0 || y1 <= y0) return;
  const int left = static_cast<int>(std::floor(x0)), right = static_cast<int>(std::ceil(x1));
  const int top = static_cast<int>(std::floor(y0)), bottom = static_cast<int>(std::ceil(y1));
  // Each column's share once, not again at every row.
  std::vector<double> columns(static_cast<std::size_t>(right - left));
  // Edges 10.25 and 12.5 give columns 10, 11 and 12 the shares 0.75, 1 and 0.5.
  for (int x = left; x < right; ++x)
    columns[static_cast<std::size_t>(x - left)] =
        std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
  for (int y = top; y < bottom; ++y) {
    double rows = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
    for (int x = left; x < right; ++x)
      Blend(x, y, colour, CoverageOf(rows * columns[static_cast<std::size_t>(x - left)]));
  }
}

void Canvas::Paste(const media::Picture& source, int left, int top) {
  // These are source columns: with left at -10 and the clip starting at 0, copying starts at
  // source column 10.
  const int from = std::max(clip_.x0 - left, 0), to = std::min(clip_.x1 - left, source.width);
  if (to <= from) return;
  for (int y = std::max(clip_.y0 - top, 0); y < std::min(clip_.y1 - top, source.height); ++y)
    std::memcpy(
        &picture_.rgb[(static_cast<std::size_t>(top + y) * picture_.width + left + from) *
                      media::kRgbChannels],
        &source.rgb[(static_cast<std::size_t>(y) * source.width + from) * media::kRgbChannels],
        static_cast<std::size_t>(to - from) * media::kRgbChannels);
}

int CoverageOf(double share) {
  // Written as a negation so that NaN also ends here, before the cast to int.
  if (!(share > 0)) return 0;
  if (share >= 1) return kFullCoverage;
  return static_cast<int>(share * kFullCoverage + 0.5);
}

}  // namespace show
