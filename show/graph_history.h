// What each graph of a configuration has seen: the value of every frame, the oldest first, as
// many as the graph shows. Every graph records at every frame, shown or not, so that a page's
// graphs are whole when the page comes round.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace show {

class GraphHistory {
 public:
  // `cell` names the matched value of a repeated graph; empty for a graph drawn once.
  void Record(std::size_t page, std::size_t widget, std::optional<double> value,
              std::size_t capacity, const std::string& cell = {});
  // The points of one graph, oldest first; empty before its first frame.
  std::vector<std::optional<double>> Points(std::size_t page, std::size_t widget,
                                            const std::string& cell = {}) const;

 private:
  using Key = std::tuple<std::size_t, std::size_t, std::string>;
  std::map<Key, std::deque<std::optional<double>>> points_;
};

}  // namespace show
