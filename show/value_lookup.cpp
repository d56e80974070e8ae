/*
 * Turns the names written in fields and expressions into values, both for plain widgets and for
 * the cells of a repeated one. MatchesOf expands a pattern into one Repeat for each matching name,
 * sorted for display; FindValue then takes one of these to fill in the '*' of other names, and
 * NumberOf narrows its result to a number. Nothing is kept between calls, so a returned pointer
 * lives only as long as the values map or the caller's scratch it points into.
 */
#include "show/value_lookup.h"

#include <algorithm>

namespace show {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Name order with runs of digits compared as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Leading zeros are skipped, so "007" and "7" tie. The digits are never converted, so a run
      // of any length compares without overflow.
      std::size_t ai = i, bj = j;
      while (ai < a.size() && a[ai] == '0') ++ai;
      while (bj < b.size() && b[bj] == '0') ++bj;
      std::size_t ae = ai, be = bj;
      while (ae < a.size() && IsDigit(a[ae])) ++ae;
      while (be < b.size() && IsDigit(b[be])) ++be;
      // Without leading zeros the longer run is the larger number: "2" sorts before "10" because 1
      // < 2 digits. Only runs of equal length need the comparison digit by digit.
      if (ae - ai != be - bj) return ae - ai < be - bj;
      int order = a.compare(ai, ae - ai, b, bj, be - bj);
      if (order != 0) return order < 0;
      i = ae;
      j = be;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

std::vector<Repeat> MatchesOf(const std::string& pattern, const Values& values) {
  std::vector<Repeat> matches;
  const std::size_t star = pattern.find('*');
  if (star == std::string::npos) return matches;
  const std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  // The map's order keeps names with the same head together, so the walk starts at the first of
  // them and can stop at the first name without it.
  for (auto it = values.lower_bound(head); it != values.end(); ++it) {
    const std::string& name = it->first;
    if (name.compare(0, head.size(), head) != 0) break;
    // The + 1 makes '*' stand for at least one character and keeps head and tail from overlapping:
    // "cpu.percent" has 11 characters, fewer than the 4 + 8 + 1 that "cpu.*.percent" needs.
    if (name.size() < head.size() + tail.size() + 1 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    matches.push_back({name, name.substr(head.size(), name.size() - head.size() - tail.size())});
  }
  std::sort(matches.begin(), matches.end(),
            [](const Repeat& a, const Repeat& b) { return NaturalLess(a.part, b.part); });
  return matches;
}

const Value* FindValue(const std::string& name, const Values& values, const Repeat* repeat,
                       Value& scratch) {
  if (repeat && name == "*") {
    scratch = Text(repeat->part);
    return &scratch;
  }
  auto found = values.end();
  if (!repeat) {
    found = values.find(name);
  } else {
    std::string wanted = name == "." ? repeat->name : name;
    // The search resumes behind the inserted part, so a '*' inside the part itself is not replaced
    // again, which could go on forever. With the part "3", "cpu.*.clock" becomes "cpu.3.clock".
    for (std::size_t star = wanted.find('*'); star != std::string::npos;
         star = wanted.find('*', star + repeat->part.size()))
      wanted.replace(star, 1, repeat->part);
    found = values.find(wanted);
  }
  return found == values.end() ? nullptr : &found->second;
}

std::optional<double> NumberOf(const std::string& name, const Values& values,
                               const Repeat* repeat) {
  Value scratch;
  const Value* value = FindValue(name, values, repeat, scratch);
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<double>(&value->data)) return *number;
  return std::nullopt;
}

}  // namespace show
