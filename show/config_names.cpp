/*
 * Gathers the value names the widgets of a configuration read. NameGroupsOf walks pages and
 * widgets in order and keeps alternatives together; ValueNamesOf flattens its groups into one
 * sorted list.
 */
#include "show/config_names.h"

#include <algorithm>

namespace show {

namespace {

using Groups = std::vector<std::vector<std::string>>;

// A repeat's matched part and value are not the system's names.
bool OfTheSystem(const std::string& name) {
  return name != "*" && name != ".";
}

// The alternatives "a|b" become one group {a, b}, while arithmetic over a and b gives {a} and {b},
// since it needs both. A list of nothing but "*" or "." adds no group.
void Add(Groups& groups, const std::vector<std::string>& names, bool arithmetic) {
  std::vector<std::string> group;
  for (const std::string& name : names) {
    if (!OfTheSystem(name)) continue;
    if (arithmetic)
      groups.push_back({name});
    else
      group.push_back(name);
  }
  if (!group.empty()) groups.push_back(std::move(group));
}

}  // namespace

Groups NameGroupsOf(const Config& config) {
  Groups groups;
  for (const Page& page : config.pages)
    for (const Widget& widget : page.widgets) {
      for (const auto& part : widget.text.parts)
        if (const auto* field = std::get_if<TemplateField>(&part))
          Add(groups, field->names, field->arithmetic.has_value());
      Add(groups, widget.value.names, widget.value.arithmetic.has_value());
      if (!widget.each.empty()) groups.push_back({widget.each});
    }
  return groups;
}

std::vector<std::string> ValueNamesOf(const Config& config) {
  std::vector<std::string> names;
  for (const auto& group : NameGroupsOf(config))
    names.insert(names.end(), group.begin(), group.end());
  std::sort(names.begin(), names.end());
  // unique drops only neighbouring repeats, so the sort has to come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace show
