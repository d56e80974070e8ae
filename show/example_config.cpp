// The configuration --example prints, written from the schema: each table's keys in the schema's
// order with their help, the example's own values where it gives them and the defaults
// elsewhere, so that every key is shown and none is missed when the schema grows.
#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "show/builtin_configs.h"
#include "show/config_schema.h"

namespace show {

namespace {

// Where a key's help starts on its line.
constexpr std::size_t kHelpColumn = 26;

struct ExampleTable {
  // Comment lines above the table, each written after "# ".
  std::vector<std::string_view> comment;
  // "[[page]]", "[[page.widget]]", "[[exec]]"; empty for the top level.
  std::string_view header;
  const SchemaTable* schema;
  // The example's own values, as TOML writes them.
  std::vector<std::pair<std::string_view, std::string>> given;
  // A table shown for what it could be, written as comments.
  bool commented = false;
};

// A program that every system has: echo is a word of the command interpreter on Windows.
#ifdef _WIN32
constexpr std::string_view kGreeting = R"(["cmd", "/c", "echo", "hello", "from", "exec"])";
#else
constexpr std::string_view kGreeting = R"(["echo", "hello from exec"])";
#endif

const SchemaTable* Widget(std::string_view type) {
  for (const SchemaTable& table : WidgetTables())
    if (table.name == type) return &table;
  return nullptr;
}

const SchemaTable* Page(std::string_view kind) {
  for (const SchemaTable& table : PageTables())
    if (table.name == kind) return &table;
  return nullptr;
}

std::vector<ExampleTable> Tables() {
  return {
      {{"klavctl show: an example configuration. Run it with",
        "  klavctl show THIS.toml              (on the panel, until stopped)",
        "  klavctl show THIS.toml --preview out.png   (one frame into a file, no panel needed)",
        "Every key is shown with its default unless the example says otherwise; a key written",
        "as a comment has no default."},
       "",
       &TopTable(),
       {}},
      {{"Pages follow each other, each for its seconds, round and round."},
       "[[page]]",
       Page("dashboard"),
       {{"kind", "\"dashboard\""}, {"seconds", "20"}, {"background", "\"#101820\""}}},
      {{"A text: a template of values in braces. After a colon: .Nf (N decimals), d, bytes,",
        "duration, or a time format with %H %M %S %Y %m %d %a %b ... ; \"{a|b}\" shows the first",
        "value the system gives; a value it cannot give shows as an em dash."},
       "[[page.widget]]",
       Widget("text"),
       {{"type", "\"text\""},
        {"y", "8"},
        {"width", "240"},
        {"height", "60"},
        {"text", "\"{time:%H:%M}\""},
        {"size", "48"},
        {"align", "\"center\""},
        {"valign", "\"middle\""}}},
      {{},
       "[[page.widget]]",
       Widget("text"),
       {{"type", "\"text\""},
        {"x", "12"},
        {"y", "80"},
        {"text", "\"CPU {cpu.percent:.0f}%   load {load.1:.2f}\""},
        {"color", "\"#4FC3F7\""},
        {"value", "\"cpu.percent\""},
        {"thresholds", R"([ { above = 90, color = "#EF5350" } ])"}}},
      {{"A bar fills from its left edge: the value between min and max."},
       "[[page.widget]]",
       Widget("bar"),
       {{"type", "\"bar\""},
        {"x", "12"},
        {"y", "104"},
        {"width", "216"},
        {"height", "12"},
        {"color", "\"#66BB6A\""},
        {"thresholds",
         R"([ { above = 70, color = "#FFA726" }, { above = 90, color = "#EF5350" } ])"}}},
      {{"A gauge: a ring from start over sweep degrees (clockwise from twelve o'clock)."},
       "[[page.widget]]",
       Widget("gauge"),
       {{"type", "\"gauge\""},
        {"x", "12"},
        {"y", "130"},
        {"width", "100"},
        {"height", "100"},
        {"value", "\"mem.percent\""},
        {"color", "\"#BA68C8\""},
        {"track", "\"#263238\""},
        {"thresholds", R"([ { above = 90, color = "#EF5350" } ])"}}},
      {{},
       "[[page.widget]]",
       Widget("text"),
       {{"type", "\"text\""},
        {"x", "12"},
        {"y", "130"},
        {"width", "100"},
        {"height", "100"},
        {"text", "\"{mem.percent:.0f}%\""},
        {"size", "20"},
        {"align", "\"center\""},
        {"valign", "\"middle\""}}},
      {{"A graph: the value's history over the last `history` frames, the newest at the right;",
        "with max = \"auto\" its scale follows the values."},
       "[[page.widget]]",
       Widget("graph"),
       {{"type", "\"graph\""},
        {"x", "124"},
        {"y", "130"},
        {"width", "104"},
        {"height", "100"},
        {"color", "\"#4FC3F7\""},
        {"value", "\"net.all.rx\""},
        {"max", "\"auto\""},
        {"scale_label", "\"{max:bytes}/s\""},
        {"fill", "\"#16324A\""}}},
      {{"A line from (x, y) to (x2, y2)."},
       "[[page.widget]]",
       Widget("line"),
       {{"type", "\"line\""},
        {"x", "12"},
        {"y", "238"},
        {"x2", "227"},
        {"y2", "238"},
        {"color", "\"#263238\""}}},
      {{"A rectangle, its corners round with a radius."},
       "[[page.widget]]",
       Widget("rect"),
       {{"type", "\"rect\""},
        {"x", "8"},
        {"y", "244"},
        {"width", "224"},
        {"height", "28"},
        {"color", "\"#16202C\""},
        {"border", "1"},
        {"border_color", "\"#263238\""},
        {"radius", "6"}}},
      {{"Arithmetic in a field: + - * /, parentheses, min(), max(), abs()."},
       "[[page.widget]]",
       Widget("text"),
       {{"type", "\"text\""},
        {"x", "16"},
        {"y", "250"},
        {"text", "\"{exec.greeting}   disk {fs./.free / fs./.total * 100:.0f}% free\""},
        {"size", "14"}}},
      {{"A bar for every processor: each repeats a widget for every value whose name matches,",
        "in a grid in its box; {*} in its texts is the matched part, {.} the matched value."},
       "[[page.widget]]",
       Widget("bar"),
       {{"type", "\"bar\""},
        {"x", "12"},
        {"y", "280"},
        {"width", "216"},
        {"height", "32"},
        {"color", "\"#4FC3F7\""},
        {"track", "\"#263238\""},
        {"each", "\"cpu.*.percent\""},
        {"columns", "8"}}},
      {{"An image: a picture file fitted into its box as \"klavctl upload\" fits it."},
       "[[page.widget]]",
       Widget("image"),
       {{"type", "\"image\""}, {"x", "140"}, {"y", "250"}, {"width", "88"}, {"height", "60"}},
       true},
      {{"One picture for the page's seconds."},
       "[[page]]",
       Page("picture"),
       {{"kind", "\"picture\""}},
       true},
      {{"The pictures of a folder, each for picture_seconds; the page lasts as long as its",
        "pictures unless seconds says otherwise."},
       "[[page]]",
       Page("slideshow"),
       {{"kind", "\"slideshow\""}},
       true},
      {{"A clip, converted and uploaded once as \"klavctl upload\" does (needs ffmpeg), left",
        "playing for the page's seconds."},
       "[[page]]",
       Page("clip"),
       {{"kind", "\"clip\""}, {"seconds", "30"}},
       true},
      {{"A program's first line of output is the value exec.NAME: run without a shell, every",
        "interval seconds, stopped after timeout seconds. A number when the whole line is one."},
       "[[exec]]",
       &ExecTable(),
       {{"name", "\"greeting\""}, {"command", std::string(kGreeting)}, {"interval", "60"}}},
  };
}

// The entry with its help after it, or above it when the entry reaches the help's column.
std::string Line(std::string_view prefix, std::string entry, std::string_view help) {
  std::string line = std::string(prefix) + entry;
  if (help.empty()) return line + "\n";
  if (line.size() >= kHelpColumn) return "# " + std::string(help) + "\n" + line + "\n";
  line.resize(kHelpColumn, ' ');
  return line + "# " + std::string(help) + "\n";
}

std::string Written() {
  std::string out;
  std::vector<const SchemaTable*> explained;
  for (const ExampleTable& table : Tables()) {
    bool first = std::find(explained.begin(), explained.end(), table.schema) == explained.end();
    if (first) explained.push_back(table.schema);
    std::string_view off = table.commented ? "# " : "";
    if (!out.empty()) out += "\n";
    for (std::string_view line : table.comment) out += "# " + std::string(line) + "\n";
    if (!table.header.empty()) out += std::string(off) + std::string(table.header) + "\n";
    for (const KeyRow& key : table.schema->keys) {
      if (key.type == KeyType::Tables) continue;
      auto given = std::find_if(table.given.begin(), table.given.end(),
                                [&](const auto& pair) { return pair.first == key.key; });
      std::string value;
      std::string_view prefix = off;
      if (given != table.given.end())
        value = given->second;
      else if (!first)
        continue;
      else if (!key.fallback.empty())
        value = TomlDefault(key);
      else {
        value = TomlLiteral(key, key.example);
        if (!key.required) prefix = "# ";
      }
      std::string help = first ? std::string(key.help) : std::string();
      if (first && !key.fallback.empty() && value != TomlDefault(key))
        help += " (default " + TomlDefault(key) + ")";
      out += Line(prefix, std::string(key.key) + " = " + value, help);
    }
  }
  return out;
}

}  // namespace

std::string_view ExampleConfig() {
  static const std::string text = Written();
  return text;
}

}  // namespace show
