#include "studio/config_edit.h"

#include <algorithm>

#include <toml++/toml.h>

namespace studio {

namespace {

// One change: the bytes from `offset` to `offset + length` replaced by `with`.
struct Splice {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string with;
};

std::optional<toml::table> Read(std::string_view text, std::string& error) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& problem) {
    error = "the text is not valid TOML: " + std::string(problem.description());
    return std::nullopt;
  }
}

// The splices applied from the last to the first, then the text read again.
EditResult Apply(std::string_view text, std::vector<Splice> splices) {
  std::sort(splices.begin(), splices.end(),
            [](const Splice& a, const Splice& b) { return a.offset > b.offset; });
  std::string edited(text);
  for (const Splice& splice : splices) edited.replace(splice.offset, splice.length, splice.with);
  std::string error;
  if (!Read(edited, error)) return {std::string(text), "the change would break the file: " + error};
  return {std::move(edited), {}};
}

std::size_t OffsetOfPosition(std::string_view text, const toml::source_position& where) {
  return OffsetOf(text, where.line, where.column);
}

const toml::table* WidgetTable(const toml::table& root, std::size_t page, std::size_t widget) {
  const toml::array* pages = root["page"].as_array();
  if (!pages || page >= pages->size()) return nullptr;
  const toml::table* pageTable = (*pages)[page].as_table();
  if (!pageTable) return nullptr;
  const toml::array* widgets = (*pageTable)["widget"].as_array();
  if (!widgets || widget >= widgets->size()) return nullptr;
  return (*widgets)[widget].as_table();
}

// Where a key missing from `table` goes, and how it is written there: inside an inline table's
// braces after its last value, or on the line after a [[header]].
Splice NewKey(std::string_view text, const toml::table& table, const std::string& key,
              const std::string& value) {
  std::size_t begin = OffsetOfPosition(text, table.source().begin);
  if (table.is_inline()) {
    std::size_t end = OffsetOfPosition(text, table.source().end);
    // The closing brace is the region's last byte; spaces before it stay where they are.
    std::size_t brace = end - 1;
    std::size_t after = brace;
    while (after > begin + 1 && text[after - 1] == ' ') --after;
    bool empty = text[after - 1] == '{';
    return {after, 0, (empty ? " " : ", ") + key + " = " + value};
  }
  std::size_t lineEnd = text.find('\n', begin);
  std::size_t at = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
  std::string line = key + " = " + value + "\n";
  if (lineEnd == std::string_view::npos) line = "\n" + line;
  return {at, 0, line};
}

// A value of the file replaced, or its key added when it is missing.
Splice SetValue(std::string_view text, const toml::table& table, const std::string& key,
                const std::string& value) {
  const toml::node* node = table.get(key);
  if (!node) return NewKey(text, table, key, value);
  std::size_t begin = OffsetOfPosition(text, node->source().begin);
  std::size_t end = OffsetOfPosition(text, node->source().end);
  return {begin, end - begin, value};
}

}  // namespace

std::size_t OffsetOf(std::string_view text, std::size_t line, std::size_t column) {
  if (line == 0 || column == 0) return std::string_view::npos;
  std::size_t offset = 0;
  for (std::size_t l = 1; l < line; ++l) {
    offset = text.find('\n', offset);
    if (offset == std::string_view::npos) return offset;
    ++offset;
  }
  // Each column is one code point: a byte that continues a UTF-8 sequence is no column.
  for (std::size_t c = 1; c < column; ++c) {
    if (offset >= text.size() || text[offset] == '\n') return std::string_view::npos;
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
      ++offset;
  }
  return offset <= text.size() ? offset : std::string_view::npos;
}

EditResult SetWidgetNumbers(std::string_view text, std::size_t page, std::size_t widget,
                            const std::vector<NumberChange>& changes) {
  std::string error;
  std::optional<toml::table> root = Read(text, error);
  if (!root) return {std::string(text), error};
  const toml::table* table = WidgetTable(*root, page, widget);
  if (!table)
    return {std::string(text),
            "page " + std::to_string(page + 1) + " has no widget " + std::to_string(widget + 1)};
  std::vector<Splice> splices;
  for (const auto& [key, number] : changes) {
    const toml::node* node = table->get(key);
    if (node && !node->is_number())
      return {std::string(text), "the widget's " + key + " is no number"};
    splices.push_back(SetValue(text, *table, key, std::to_string(number)));
  }
  return Apply(text, std::move(splices));
}

EditResult SetDirection(std::string_view text, int degrees) {
  std::string error;
  std::optional<toml::table> root = Read(text, error);
  if (!root) return {std::string(text), error};
  std::string value = std::to_string(degrees);
  if (const toml::node* node = root->get("direction")) {
    std::size_t begin = OffsetOfPosition(text, node->source().begin);
    std::size_t end = OffsetOfPosition(text, node->source().end);
    return Apply(text, {{begin, end - begin, value}});
  }
  // A top-level key goes before the first table; the comments that open the file stay first.
  std::size_t at = 0;
  while (at < text.size() && (text[at] == '#' || text[at] == '\n')) {
    std::size_t lineEnd = text.find('\n', at);
    at = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
  }
  return Apply(text, {{at, 0, "direction = " + value + "\n"}});
}

EditResult AddWidget(std::string_view text, std::size_t page,
                     const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string error;
  std::optional<toml::table> root = Read(text, error);
  if (!root) return {std::string(text), error};
  const toml::array* pages = (*root)["page"].as_array();
  const toml::table* pageTable =
      pages && page < pages->size() ? (*pages)[page].as_table() : nullptr;
  if (!pageTable) return {std::string(text), "there is no page " + std::to_string(page + 1)};
  const toml::array* widgets = (*pageTable)["widget"].as_array();
  if (pageTable->is_inline() || (!widgets && pageTable->contains("widget")))
    return {std::string(text), "this page is written in a form the studio does not add to"};

  // Inside a list written widget = [ ... ]: one more inline table before the closing bracket.
  if (widgets && !widgets->empty() && widgets->front().is_table() &&
      widgets->front().as_table()->is_inline()) {
    std::string inline_table = "{ ";
    for (std::size_t i = 0; i < fields.size(); ++i)
      inline_table += (i ? ", " : "") + fields[i].first + " = " + fields[i].second;
    inline_table += " }";
    std::size_t last = OffsetOfPosition(text, widgets->back().source().end);
    std::size_t bracket = OffsetOfPosition(text, widgets->source().end) - 1;
    std::string_view between = text.substr(last, bracket - last);
    if (between.find(',') == std::string_view::npos)
      return Apply(text, {{last, 0, ",\n  " + inline_table}});
    std::size_t lineStart = text.rfind('\n', bracket);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    bool alone = text.substr(lineStart, bracket - lineStart).find_first_not_of(' ') ==
                 std::string_view::npos;
    if (alone) return Apply(text, {{lineStart, 0, "  " + inline_table + ",\n"}});
    return Apply(text, {{bracket, 0, inline_table + ", "}});
  }

  // Otherwise a [[page.widget]] table at the end of the page: before the next table that is
  // not one of the page's own, or at the end of the file.
  std::string block = "\n[[page.widget]]\n";
  for (const auto& [key, value] : fields) block += key + " = " + value + "\n";
  std::size_t at = text.size();
  std::size_t lineStart = OffsetOfPosition(text, pageTable->source().begin);
  while (true) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) break;
    lineStart = lineEnd + 1;
    std::string_view line = text.substr(lineStart, text.find('\n', lineStart) - lineStart);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (line.starts_with("[") && !line.starts_with("[[page.widget") &&
        !line.starts_with("[page.widget")) {
      at = lineStart;
      break;
    }
  }
  if (at == text.size() && !text.empty() && text.back() != '\n') block = "\n" + block;
  if (at < text.size()) block = block.substr(1) + "\n";
  return Apply(text, {{at, 0, block}});
}

EditResult AddPage(std::string_view text,
                   const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string block = text.empty() || text.back() == '\n' ? "\n[[page]]\n" : "\n\n[[page]]\n";
  for (const auto& [key, value] : fields) block += key + " = " + value + "\n";
  return Apply(text, {{text.size(), 0, block}});
}

}  // namespace studio
