// Anti-aliased shapes beyond rectangles: the ring of a gauge, the line of a graph, a rectangle
// with round corners and a straight line. They use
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

// The rectangle from (x0, y0) to (x1, y1) with corners of `radius` (at most half its shorter
// side), each pixel covered by its share.
void FillRoundedRect(Canvas& canvas, double x0, double y0, double x1, double y1, double radius,
                     media::Rgb colour);

// A line `width` pixels wide between the centres of two pixels, its ends round.
void DrawLine(Canvas& canvas, int ax, int ay, int bx, int by, double width, media::Rgb colour);

// The angle of (dx, dy) in degrees clockwise from straight up (dy < 0), in [0, 360), to
// within a thousandth of a degree.
double Bearing(double dx, double dy);

}  // namespace show
