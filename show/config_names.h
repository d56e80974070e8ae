// The value names a configuration reads: in its texts' fields, its widgets' values and
// arithmetic, and its repeats' patterns. What the values layer samples, and what the check for
// mistyped names looks for.
#pragma once

#include <string>
#include <vector>

#include "show/config.h"

namespace show {

// Every value name and pattern (a name with '*') the configuration reads, sorted, each once.
std::vector<std::string> ValueNamesOf(const Config& config);

// The same names in the groups they are read in: a group is given when any one of its names is
// (the alternatives of "a|b"); the names of arithmetic are a group each.
std::vector<std::vector<std::string>> NameGroupsOf(const Config& config);

}  // namespace show
