// The names a mistyped word most likely meant, for "did you mean" hints.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The candidates nearest to `word` by edit distance (a letter added, removed, changed, or two
// neighbours swapped), in the candidates' order; none when even the nearest is too far to be
// a slip of the fingers (more than a third of the word's letters, at least one).
std::vector<std::string> nearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates);

}  // namespace tools
