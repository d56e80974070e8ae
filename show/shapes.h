// Anti-aliased shapes beyond rectangles: the ring of a gauge and the line of a graph. They use
// only arithmetic that IEEE 754 defines to the last bit (no library trigonometry), so that a
// shape has the same pixels on every platform.
#pragma once

#include <optional>
#include <span>

#include "show/canvas.h"

namespace show {

// A part of a ring around (cx, cy) between two radii, from `start` degrees (clockwise from
// twelve o'clock) over `sweep` degrees clockwise, its cut ends anti-aliased.
struct Arc {
  double cx = 0, cy = 0;
  double inner = 0, outer = 0;
  double start = 0, sweep = 0;
};
void FillArc(Canvas& canvas, const Arc& arc, media::Rgb colour);

// The history of a value drawn across a box, oldest at the left: a line of `lineWidth` pixels
// and, with `fill` set, the area under it in the fill's colour. A missing point breaks the line.
struct Plot {
  Box box;
  double min = 0, max = 100;
  double lineWidth = 2;
  std::span<const std::optional<double>> points;
  // The number of points the box holds across: the newest point is at the right edge.
  int capacity = 0;
};
void DrawPlot(Canvas& canvas, const Plot& plot, media::Rgb line, std::optional<media::Rgb> fill);

// The angle of (dx, dy) in degrees clockwise from straight up (dy < 0), in [0, 360), to
// within a thousandth of a degree.
double Bearing(double dx, double dy);

}  // namespace show
