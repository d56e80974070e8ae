/*
 * Measures a word against each candidate and keeps those tied at the smallest distance within a
 * limit set by the word's length.
 */
#include "tools/nearest_names.h"

#include <algorithm>
#include <cstddef>

namespace tools {

namespace {

// The optimal string alignment distance: Levenshtein's, with a swap of neighbours as one step.
std::size_t Distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of `a` and the first j of `b`.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap builds on the cell two back both ways: "ifno" to "info" costs 1, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> nearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates) {
  // Six letters allow 2 steps, five allow 1, and a two-letter word still gets 1.
  std::size_t limit = std::max<std::size_t>(1, word.size() / 3);
  std::size_t best = limit;
  std::vector<std::string> nearest;
  for (const std::string& candidate : candidates) {
    std::size_t distance = Distance(word, candidate);
    if (distance > best) continue;
    // A strictly nearer candidate drops those kept so far; an equal one joins them.
    if (distance < best) nearest.clear();
    best = distance;
    nearest.push_back(candidate);
  }
  return nearest;
}

}  // namespace tools
