#include <algorithm>
#include <charconv>

#include "show/values/values.h"

namespace show {

namespace {

constexpr std::string_view kAnyPart = "*";
constexpr std::string_view kAnyParts = "**";

std::vector<std::string_view> Parts(std::string_view name) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool PartsMeet(std::string_view a, std::string_view b) {
  return a == kAnyPart || b == kAnyPart || a == b;
}

// The part of `name` that starts at `at`, moving `at` past it (to npos after the last part).
std::string_view NextPart(std::string_view name, std::size_t& at) {
  const std::size_t dot = name.find('.', at);
  const std::string_view part = name.substr(at, dot == std::string_view::npos ? dot : dot - at);
  at = dot == std::string_view::npos ? dot : dot + 1;
  return part;
}

// Whether some name matches both the requested `name` and the source's `pattern`. Every frame
// asks this of every source: it walks the two in place.
bool Meet(std::string_view name, std::string_view pattern) {
  std::size_t asked = 0, offered = 0;
  while (offered != std::string_view::npos) {
    const std::string_view part = NextPart(pattern, offered);
    // A last `**` takes one part or more.
    if (offered == std::string_view::npos && part == kAnyParts)
      return asked != std::string_view::npos;
    if (asked == std::string_view::npos || !PartsMeet(NextPart(name, asked), part)) return false;
  }
  return asked == std::string_view::npos;
}

}  // namespace

bool ValueRequest::Reaches(std::string_view pattern) const {
  if (everything) return true;
  for (const std::string& name : names) {
    if (Meet(name, pattern)) return true;
  }
  return false;
}

std::size_t ValueRequest::HighestNumber(std::string_view prefix, std::size_t all) const {
  if (everything) return all;
  const std::size_t depth = Parts(prefix).size();
  std::size_t highest = 0;
  for (const std::string& name : names) {
    const std::vector<std::string_view> asked = Parts(name);
    if (asked.size() <= depth || !Meet(name, std::string(prefix) + ".**")) continue;
    const std::string_view part = asked[depth];
    if (part == kAnyPart) {
      highest = std::max(highest, all);
      continue;
    }
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (error == std::errc{} && end == part.data() + part.size()) {
      highest = std::max(highest, number);
    }
  }
  return highest;
}

}  // namespace show
