#include "show/shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace show {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullTurn = 360;
constexpr double kDegreesPerRadian = 180 / kPi;

double Clamp01(double v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// atan(z) for z in [0, 1]: a minimax polynomial, within 1e-5 radians.
double AtanUnit(double z) {
  double z2 = z * z;
  return z * (0.99997726 +
              z2 * (-0.33262347 +
                    z2 * (0.19354346 + z2 * (-0.11643287 + z2 * (0.05265332 + z2 * -0.01172120)))));
}

// Distance from (px, py) to the segment from a to b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? Clamp01(((px - ax) * dx + (py - ay) * dy) / length2) : 0;
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

double Bearing(double dx, double dy) {
  // Clockwise from up: the screen's x grows to the right and y downwards.
  double ax = std::fabs(dx), ay = std::fabs(dy);
  if (ax == 0 && ay == 0) return 0;
  // The angle from the vertical axis, then placed in its quadrant.
  double a = ax <= ay ? AtanUnit(ax / ay) : kPi / 2 - AtanUnit(ay / ax);
  double degrees = a * kDegreesPerRadian;
  if (dy > 0) degrees = 180 - degrees;
  if (dx < 0) degrees = kFullTurn - degrees;
  return degrees >= kFullTurn ? degrees - kFullTurn : degrees;
}

void FillArc(Canvas& canvas, const Arc& arc, media::Rgb colour) {
  if (arc.sweep <= 0 || arc.outer <= arc.inner) return;
  const double sweep = std::min(arc.sweep, kFullTurn);
  const Box& clip = canvas.Clip();
  const int left = std::max(static_cast<int>(std::floor(arc.cx - arc.outer - 1)), clip.x0);
  const int right = std::min(static_cast<int>(std::ceil(arc.cx + arc.outer + 1)), clip.x1);
  const int top = std::max(static_cast<int>(std::floor(arc.cy - arc.outer - 1)), clip.y0);
  const int bottom = std::min(static_cast<int>(std::ceil(arc.cy + arc.outer + 1)), clip.y1);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      double dx = x + 0.5 - arc.cx, dy = y + 0.5 - arc.cy;
      double r = std::sqrt(dx * dx + dy * dy);
      double radial = Clamp01(arc.outer - r + 0.5) * Clamp01(r - arc.inner + 0.5);
      if (radial <= 0) continue;
      double angular = 1;
      if (sweep < kFullTurn) {
        double from = std::fmod(Bearing(dx, dy) - arc.start + 2 * kFullTurn, kFullTurn);
        // Just before the start counts as below it, so that the start's edge is smooth too.
        if (from > sweep + (kFullTurn - sweep) / 2) from -= kFullTurn;
        double inside = std::min(from, sweep - from) / kDegreesPerRadian * std::max(r, 1.0);
        angular = Clamp01(inside + 0.5);
      }
      canvas.Blend(x, y, colour, CoverageOf(radial * angular));
    }
}

void FillRoundedRect(Canvas& canvas, double x0, double y0, double x1, double y1, double radius,
                     media::Rgb colour) {
  if (!(x1 > x0 && y1 > y0)) return;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
  const double r = std::clamp(radius, 0.0, std::min(hx, hy));
  const int top = std::max(static_cast<int>(std::floor(y0)), 0);
  const int bottom = std::min(static_cast<int>(std::ceil(y1)), canvas.Height());
  const int left = std::max(static_cast<int>(std::floor(x0)), 0);
  const int right = std::min(static_cast<int>(std::ceil(x1)), canvas.Width());
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      // The share of the pixel inside each straight edge, and near a corner its distance from
      // the corner's circle.
      double share = Clamp01(std::min(x + 1.0, x1) - std::max<double>(x, x0)) *
                     Clamp01(std::min(y + 1.0, y1) - std::max<double>(y, y0));
      const double qx = std::fabs(x + 0.5 - cx) - (hx - r), qy = std::fabs(y + 0.5 - cy) - (hy - r);
      if (r > 0 && qx > 0 && qy > 0)
        share = std::min(share, Clamp01(r - std::sqrt(qx * qx + qy * qy) + 0.5));
      canvas.Blend(x, y, colour, CoverageOf(share));
    }
}

void DrawLine(Canvas& canvas, int ax, int ay, int bx, int by, double width, media::Rgb colour) {
  const double half = width / 2;
  const double pax = ax + 0.5, pay = ay + 0.5, pbx = bx + 0.5, pby = by + 0.5;
  const int left = static_cast<int>(std::floor(std::min(pax, pbx) - half - 1));
  const int right = static_cast<int>(std::ceil(std::max(pax, pbx) + half + 1));
  const int top = static_cast<int>(std::floor(std::min(pay, pby) - half - 1));
  const int bottom = static_cast<int>(std::ceil(std::max(pay, pby) + half + 1));
  for (int y = std::max(top, 0); y < std::min(bottom, canvas.Height()); ++y)
    for (int x = std::max(left, 0); x < std::min(right, canvas.Width()); ++x) {
      double distance = SegmentDistance(x + 0.5, y + 0.5, pax, pay, pbx, pby);
      canvas.Blend(x, y, colour, CoverageOf(half + 0.5 - distance));
    }
}

void DrawPlot(Canvas& canvas, const Plot& plot, media::Rgb line, std::optional<media::Rgb> fill) {
  const int width = plot.box.x1 - plot.box.x0, height = plot.box.y1 - plot.box.y0;
  if (width <= 0 || height <= 0 || plot.points.empty() || !(plot.max > plot.min)) return;
  const int capacity = std::max(plot.capacity, 2);
  const double step = static_cast<double>(width - 1) / (capacity - 1);
  // Each point's place: the newest at the right edge, the value mapped into the box.
  struct Point {
    double x, y;
    bool present;
  };
  std::vector<Point> points;
  const std::size_t count = std::min<std::size_t>(plot.points.size(), capacity);
  const std::size_t first = plot.points.size() - count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<double>& v = plot.points[first + i];
    double x = plot.box.x0 + 0.5 + (capacity - count + i) * step;
    double share = v ? Clamp01((*v - plot.min) / (plot.max - plot.min)) : 0;
    points.push_back({x, plot.box.y1 - 0.5 - share * (height - 1), v.has_value()});
  }
  canvas.SetClip(plot.box);
  const Box& visible = canvas.Clip();
  const double half = plot.lineWidth / 2;
  for (int x = visible.x0; x < visible.x1; ++x) {
    const double px = x + 0.5;
    // The segments near this column: a line reaches at most its half width beyond a segment.
    std::size_t from = 0;
    while (from + 1 < points.size() && points[from + 1].x < px - half - 1) ++from;
    // The height of the line at this column, for the area under it.
    std::optional<double> level;
    for (std::size_t i = from; i + 1 < points.size() && points[i].x <= px; ++i)
      if (points[i].present && points[i + 1].present && points[i + 1].x >= px) {
        double t = (px - points[i].x) / (points[i + 1].x - points[i].x);
        level = points[i].y + t * (points[i + 1].y - points[i].y);
      }
    if (points.size() == 1 && points[0].present && std::fabs(points[0].x - px) < 0.5)
      level = points[0].y;
    // The rows the line can reach here: a segment is no nearer to a pixel than their heights'
    // gap, so rows further than the half width beyond every nearby point stay uncovered.
    std::size_t to = from;
    double reachTop = 1e9, reachBottom = -1e9;
    for (; to < points.size() && points[to].x <= px + half + 1; ++to) {
      if (!points[to].present) continue;
      const double next =
          to + 1 < points.size() && points[to + 1].present ? points[to + 1].y : points[to].y;
      reachTop = std::min({reachTop, points[to].y, next});
      reachBottom = std::max({reachBottom, points[to].y, next});
    }
    for (int y = visible.y0; y < visible.y1; ++y) {
      const double py = y + 0.5;
      if (fill && level) canvas.Blend(x, y, *fill, CoverageOf(y + 1 - *level));
      if (py < reachTop - half - 1 || py > reachBottom + half + 1) continue;
      double nearest = 1e9;
      for (std::size_t i = from; i < to; ++i) {
        if (!points[i].present) continue;
        if (i + 1 < points.size() && points[i + 1].present)
          nearest = std::min(nearest, SegmentDistance(px, py, points[i].x, points[i].y,
                                                      points[i + 1].x, points[i + 1].y));
        else
          nearest = std::min(
              nearest, SegmentDistance(px, py, points[i].x, points[i].y, points[i].x, points[i].y));
      }
      canvas.Blend(x, y, line, CoverageOf(half + 0.5 - nearest));
    }
  }
  canvas.ClearClip();
}

}  // namespace show
