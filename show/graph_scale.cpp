#include "show/graph_scale.h"

#include <algorithm>
#include <cmath>

namespace show {

namespace {

constexpr double kSteps[] = {1, 2, 5};
constexpr double kTen = 10;

// The largest power of ten at or below `value` (> 0), by multiplications and divisions alone,
// which IEEE 754 defines to the last bit (the library's pow and log10 differ between platforms).
double PowerBelow(double value) {
  double power = 1;
  while (power * kTen <= value) power *= kTen;
  while (power > value) power /= kTen;
  return power;
}

// The largest of 1, 2 or 5 times a power of ten at or below `value` (> 0).
double StepBelow(double value) {
  double power = PowerBelow(value);
  double below = power;
  for (double step : kSteps)
    if (step * power <= value) below = step * power;
  return below;
}

// `value` rounded away from zero on the side it lies (up for a max, down for a min).
double RoundOut(double value, bool up) {
  if (value == 0) return 0;
  bool away = (value > 0) == up;
  double magnitude = std::fabs(value);
  double rounded = away ? StepAbove(magnitude) : StepBelow(magnitude);
  return value > 0 ? rounded : -rounded;
}

}  // namespace

double StepAbove(double value) {
  double power = PowerBelow(value);
  for (double step : kSteps)
    if (step * power >= value) return step * power;
  return kTen * power;
}

GraphScale ScaleOf(std::span<const std::optional<double>> points, bool autoMin, double min,
                   bool autoMax, double max) {
  std::optional<double> low, high;
  for (const std::optional<double>& point : points)
    if (point && std::isfinite(*point)) {
      low = low ? std::min(*low, *point) : *point;
      high = high ? std::max(*high, *point) : *point;
    }
  GraphScale scale{min, max};
  if (autoMin) scale.min = low ? RoundOut(*low, false) : 0;
  if (autoMax) scale.max = high ? RoundOut(*high, true) : scale.min + 1;
  if (!(scale.max > scale.min)) {
    if (autoMax)
      scale.max = scale.min + StepAbove(std::max(std::fabs(scale.min), 1.0));
    else if (autoMin)
      scale.min = scale.max - StepAbove(std::max(std::fabs(scale.max), 1.0));
  }
  return scale;
}

}  // namespace show
