// How a name in a field, an expression or a `value` finds its value: in the frame's values, and
// inside a repeated widget (`each`) also "." (the matched value), "*" (the matched part of its
// name, as a text) and any name with a '*', which stands for the matched part.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "show/values/values.h"

namespace show {

// One cell of a repeated widget: the name that matched its pattern, and the part that its '*'
// matched.
struct Repeat {
  std::string name;
  std::string part;
};

// The names of `values` that `pattern` (a name with one '*') matches, in name order with the
// numbers in them as numbers (cpu.2 before cpu.10).
std::vector<Repeat> MatchesOf(const std::string& pattern, const Values& values);

// The value `name` stands for, or nullptr; `scratch` holds a value made for the lookup.
const Value* FindValue(const std::string& name, const Values& values, const Repeat* repeat,
                       Value& scratch);

// The value's number, or nothing when it is missing or not a number.
std::optional<double> NumberOf(const std::string& name, const Values& values, const Repeat* repeat);

}  // namespace show
