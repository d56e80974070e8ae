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

// Whether some name matches both the requested `name` and the source's `pattern`.
bool Meet(std::string_view name, std::string_view pattern) {
  const std::vector<std::string_view> asked = Parts(name);
  std::vector<std::string_view> offered = Parts(pattern);
  const bool open = offered.back() == kAnyParts;
  if (open) offered.pop_back();
  if (open ? asked.size() <= offered.size() : asked.size() != offered.size()) return false;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    if (!PartsMeet(asked[i], offered[i])) return false;
  }
  return true;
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
