/*
 * Keeps a queue of values per page, widget and cell, trimmed from the front at each record; a
 * capacity smaller than before drops several old points at once, and 0 leaves none.
 */
#include "show/graph_history.h"

namespace show {

void GraphHistory::Record(std::size_t page, std::size_t widget, std::optional<double> value,
                          std::size_t capacity, const std::string& cell) {
  auto& points = points_[{page, widget, cell}];
  points.push_back(value);
  while (points.size() > capacity) points.pop_front();
}

std::vector<std::optional<double>> GraphHistory::Points(std::size_t page, std::size_t widget,
                                                        const std::string& cell) const {
  auto found = points_.find({page, widget, cell});
  if (found == points_.end()) return {};
  return {found->second.begin(), found->second.end()};
}

}  // namespace show
