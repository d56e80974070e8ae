// Changes to a configuration's text made where the values stand, so that the file's comments,
// order and spacing stay as the person wrote them: a number is replaced in place, a missing key
// is added beside its table's others, a widget joins its page's list. Each change is checked by
// reading the new text again; a text that does not read as TOML is not changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace studio {

// A key of a widget and its new whole number.
using NumberChange = std::pair<std::string, long long>;

struct EditResult {
  std::string text;
  // Empty when the change was made; otherwise why not, and `text` is the old one.
  std::string error;
};

// The widget `widget` of page `page` (both counted from 0) with its numbers changed.
EditResult SetWidgetNumbers(std::string_view text, std::size_t page, std::size_t widget,
                            const std::vector<NumberChange>& changes);

// The top-level `direction` set to `degrees`.
EditResult SetDirection(std::string_view text, int degrees);

// A widget appended to page `page`: `fields` are its keys with their values as TOML writes them
// ("\"text\"", "12").
EditResult AddWidget(std::string_view text, std::size_t page,
                     const std::vector<std::pair<std::string, std::string>>& fields);

// A page appended at the end of the file: `fields` as for AddWidget.
EditResult AddPage(std::string_view text,
                   const std::vector<std::pair<std::string, std::string>>& fields);

// The byte offset in `text` of a line and column as the TOML reader counts them (from 1, the
// column in code points); npos when the text has no such place.
std::size_t OffsetOf(std::string_view text, std::size_t line, std::size_t column);

}  // namespace studio
