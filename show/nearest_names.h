// The names closest to a word by edit distance, for "did you mean" in a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace show {

// The candidates nearest to `word` (insertions, deletions and substitutions of a character
// counted), at most three in name order, and only those near enough to be a slip: a distance of
// at most a third of the word's length (and at least 1). Empty when none is.
std::vector<std::string> nearestNames(std::string_view word,
                                      const std::vector<std::string>& candidates);

}  // namespace show
