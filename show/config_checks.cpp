/*
 * Turns a parsed configuration into warning sentences in two independent ways. MissingNames
 * collects the groups of value names when it is built, gathers the names given over the first two
 * calls of Observe, and reports once on the second. WidgetsOutside keeps no state: it compares
 * each widget's box with the picture it is given.
 */
#include "show/config_checks.h"

#include <algorithm>

#include "show/config_names.h"
#include "show/config_schema.h"
#include "show/nearest_names.h"
#include "show/value_lookup.h"

namespace show {

namespace {

constexpr int kFramesBeforeWarning = 2;
constexpr char kExecPrefix[] = "exec.";
// Farther than any coordinate; a line of text is less than two of its sizes high.
constexpr int kFar = 1 << 20;
constexpr int kLineHeights = 2;

bool Given(const std::string& name, const Values& seen) {
  if (name.find('*') != std::string::npos) return !MatchesOf(name, seen).empty();
  return seen.count(name) > 0;
}

// Joins names for a sentence: one gives "a", three give "a, b or c".
std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

}  // namespace

// One declared exec name drops its whole group, alternatives included. A group that several
// widgets share is kept once, so it is reported once.
MissingNames::MissingNames(const Config& config) {
  for (auto& group : NameGroupsOf(config)) {
    bool declared = std::any_of(group.begin(), group.end(), [&](const std::string& name) {
      return std::any_of(config.execs.begin(), config.execs.end(),
                         [&](const ExecSource& exec) { return name == kExecPrefix + exec.name; });
    });
    if (!declared && std::find(groups_.begin(), groups_.end(), group) == groups_.end())
      groups_.push_back(std::move(group));
  }
}

std::vector<std::string> MissingNames::Observe(const Values& values) {
  std::vector<std::string> sentences;
  if (frames_ >= kFramesBeforeWarning) return sentences;
  // emplace keeps the value from the earlier frame. That is enough, as only the names are
  // compared.
  for (const auto& [name, value] : values) seen_.emplace(name, value);
  if (++frames_ < kFramesBeforeWarning) return sentences;
  std::vector<std::string> known;
  for (const auto& entry : seen_) known.push_back(entry.first);
  // A group is satisfied by any one of its names. Near names are suggested only for a group of a
  // single plain name.
  for (const auto& group : groups_) {
    if (std::any_of(group.begin(), group.end(),
                    [&](const std::string& name) { return Given(name, seen_); }))
      continue;
    if (group.size() == 1 && group[0].find('*') != std::string::npos) {
      sentences.push_back("no value matches " + group[0]);
      continue;
    }
    std::string sentence = "no value " + Listed(group);
    if (group.size() == 1) {
      std::vector<std::string> nearest = nearestNames(group[0], known);
      if (!nearest.empty()) sentence += "; did you mean " + Listed(nearest) + "?";
    }
    sentences.push_back(sentence);
  }
  seen_.clear();
  return sentences;
}

std::vector<std::string> WidgetsOutside(const Config& config, int width, int height,
                                        int direction) {
  std::vector<std::string> sentences;
  for (const Page& page : config.pages)
    for (const Widget& w : page.widgets) {
      // The box the widget may draw in; a text without a width or height runs on to the right
      // or downwards from its corner.
      int x0 = w.x, y0 = w.y, x1 = w.x + w.width, y1 = w.y + w.height;
      if (w.type == WidgetType::Line) {
        x0 = std::min(w.x, w.x2);
        // The right and lower edges are exclusive, so the 1 gives a vertical or horizontal line a
        // box one pixel thick. Without it, a vertical line at x = 0 would have x1 = 0 and count as
        // outside.
        x1 = std::max(w.x, w.x2) + 1;
        y0 = std::min(w.y, w.y2);
        y1 = std::max(w.y, w.y2) + 1;
      }
      if (w.type == WidgetType::Text && w.width == 0) {
        // Without a width a text starts at x, ends at it, or is centred on it.
        x0 = w.align == Align::Left ? w.x : -kFar;
        x1 = w.align == Align::Right ? w.x : kFar;
      }
      // A text of size 16 at y = -32 ends at 0 and is reported; at y = -31 it ends at 1 and is
      // not.
      if (w.type == WidgetType::Text && w.height == 0) y1 = w.y + w.size * kLineHeights;
      if (x1 > 0 && y1 > 0 && x0 < width && y0 < height) continue;
      sentences.push_back(std::string(WidgetTable(static_cast<int>(w.type)).what) + " (line " +
                          std::to_string(w.line) + ") lies wholly outside the " +
                          std::to_string(width) + "x" + std::to_string(height) + " picture at " +
                          std::to_string(direction) + " degrees");
    }
  return sentences;
}

}  // namespace show
