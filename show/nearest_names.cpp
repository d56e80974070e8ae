/*
 * Compares a word with each candidate and keeps those tied at the smallest edit distance. The best
 * distance so far caps the next comparison, so poor candidates are given up early.
 */
#include "show/nearest_names.h"

#include <algorithm>

namespace show {

namespace {

constexpr std::size_t kMostShown = 3;
constexpr std::size_t kSlipShare = 3;

// The edit distance, or `limit + 1` once it is sure to exceed `limit`.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t limit) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      // One row is enough: row[j] still holds the value for one character less of `a`, and
      // `diagonal` the one to its left before it was overwritten.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      best = std::min(best, row[j]);
    }
    // The smallest value of a row never falls in later rows, so the result is already past the
    // limit.
    if (best > limit) return limit + 1;
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> nearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates) {
  const std::size_t limit = std::max<std::size_t>(1, word.size() / kSlipShare);
  std::size_t best = limit + 1;
  std::vector<std::string> nearest;
  for (const std::string& candidate : candidates) {
    std::size_t distance = Distance(word, candidate, std::min(limit, best));
    // Skipping the word itself keeps it from setting `best` to 0 and shutting out the others.
    if (distance > limit || distance > best || candidate == word) continue;
    if (distance < best) nearest.clear();
    best = distance;
    nearest.push_back(candidate);
  }
  std::sort(nearest.begin(), nearest.end());
  // Needs the sorted order, and comes before the cut so that duplicates take no places.
  nearest.erase(std::unique(nearest.begin(), nearest.end()), nearest.end());
  if (nearest.size() > kMostShown) nearest.resize(kMostShown);
  return nearest;
}

}  // namespace show
