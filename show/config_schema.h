// Every key a configuration of klavctl show may hold, one table per kind of TOML table (the top
// level, each page kind, each widget type, a threshold, an exec): its type, its default, its
// range and one line of help. The reader checks and reads keys through it, --example is written
// from it, and the docs' key tables are made from it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace show {

enum class KeyType {
  Integer,     // a whole number from low to high
  Number,      // any number from low to high
  Seconds,     // a number of seconds from low to high
  Choice,      // one of the key's choices
  Colour,      // a colour name or "#RRGGBB"
  Text,        // a string
  Template,    // a text with fields in braces
  Value,       // a value's name (alternatives with '|'), arithmetic, or a fixed number
  Scale,       // a number from low to high, or "auto"
  Pattern,     // a value name with one '*'
  File,        // the path of a file
  Folder,      // the path of a folder
  Font,        // a face carried inside klavctl by name, or the path of a .ttf or .otf file
  Command,     // an array of strings: a program and its arguments
  Thresholds,  // an array of threshold tables
  Tables,      // an array of tables of the table named by `nested`
};

// One of the words a Choice key takes, with the number of the enumerator it stands for.
struct ChoiceRow {
  std::string_view word;
  int value;
};

struct KeyRow {
  std::string_view key;
  KeyType type;
  // The default as TOML writes it (strings without their quotes); empty when the key is needed
  // or when its default follows from other keys, as `help` says.
  std::string_view fallback;
  double low = 0, high = 0;
  std::string_view help;
  std::span<const ChoiceRow> choices = {};
  // For --example, a value of a key that has no default (strings without their quotes).
  std::string_view example = {};
  // For Tables: the table each element is.
  std::string_view nested = {};
  bool required = false;

  // The key must be given.
  constexpr KeyRow Needed() const {
    KeyRow needed = *this;
    needed.required = true;
    return needed;
  }
  constexpr KeyRow Example(std::string_view value) const {
    KeyRow shown = *this;
    shown.example = value;
    return shown;
  }
};

// The rows of the schema, one maker for each type.
constexpr KeyRow IntegerKey(std::string_view key, std::string_view fallback, double low,
                            double high, std::string_view help) {
  return {key, KeyType::Integer, fallback, low, high, help};
}
constexpr KeyRow NumberKey(std::string_view key, std::string_view fallback, double low, double high,
                           std::string_view help) {
  return {key, KeyType::Number, fallback, low, high, help};
}
constexpr KeyRow SecondsKey(std::string_view key, std::string_view fallback, double low,
                            double high, std::string_view help) {
  return {key, KeyType::Seconds, fallback, low, high, help};
}
constexpr KeyRow ChoiceKey(std::string_view key, std::string_view fallback,
                           std::span<const ChoiceRow> choices, std::string_view help) {
  return {key, KeyType::Choice, fallback, 0, 0, help, choices};
}
constexpr KeyRow ColourKey(std::string_view key, std::string_view fallback, std::string_view help) {
  return {key, KeyType::Colour, fallback, 0, 0, help};
}
// A value's name, or a fixed number: any number.
constexpr KeyRow ValueKey(std::string_view key, std::string_view help) {
  return {key, KeyType::Value, {}, -1e300, 1e300, help};
}
// A key of a type without a default or a range: Text, Template, File, Folder, Command,
// Thresholds.
constexpr KeyRow PlainKey(std::string_view key, KeyType type, std::string_view help) {
  return {key, type, {}, 0, 0, help};
}
constexpr KeyRow TablesKey(std::string_view key, std::string_view nested, std::string_view help) {
  return {key, KeyType::Tables, {}, 0, 0, help, {}, {}, nested};
}

struct SchemaTable {
  // The word that selects it ("text", "dashboard"), or what it is called in --example and the
  // docs ("top", "threshold", "exec").
  std::string_view name;
  // What messages call it: "a text widget".
  std::string_view what;
  std::span<const KeyRow> keys;
  // The enumerator of its widget type or page kind.
  int value = 0;
};

std::span<const SchemaTable> WidgetTables();
std::span<const SchemaTable> PageTables();
const SchemaTable& TopTable();
const SchemaTable& ThresholdTable();
const SchemaTable& ExecTable();

// The widget or page table whose enumerator is `value`.
const SchemaTable& WidgetTable(int value);
const SchemaTable& PageTable(int value);

// What a Font key takes, for messages and the docs: the carried faces' names, or a file.
std::string FontChoiceList();

// The key in `table`, or nullptr.
const KeyRow* FindKey(const SchemaTable& table, std::string_view key);

// The words of a choice for a message: "\"keep\" or \"builtin\"".
std::string ChoiceList(std::span<const ChoiceRow> choices);

// `raw` (a default or an example) as a configuration writes it for the key: `"left"`, `100`.
std::string TomlLiteral(const KeyRow& key, std::string_view raw);

// The default as a configuration writes it; empty when it has none.
std::string TomlDefault(const KeyRow& key);

// The table's keys as a Markdown table (key, type, default, help), as docs/show.md shows them.
std::string MarkdownKeys(const SchemaTable& table);

}  // namespace show
