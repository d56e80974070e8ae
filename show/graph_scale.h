// The scale of a graph whose min or max is "auto": the values in its window, rounded outwards
// to a step of 1, 2 or 5 times a power of ten. The scale is made from the window alone, so it
// changes only when a value leaves it or the window no longer reaches the step below.
#pragma once

#include <optional>
#include <span>

namespace show {

struct GraphScale {
  double min = 0, max = 100;
};

// The scale for `points`: a fixed end stays as given; with no point in the window an automatic
// one is 0 (the max then 1 above the min).
GraphScale ScaleOf(std::span<const std::optional<double>> points, bool autoMin, double min,
                   bool autoMax, double max);

// The smallest of 1, 2 or 5 times a power of ten at or above `value` (> 0).
double StepAbove(double value);

}  // namespace show
