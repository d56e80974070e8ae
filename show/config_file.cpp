/*
 * Turns TOML text into a Config, or into one sentence that gives the place and the reason of the
 * first error met. LoadConfig reads the bytes and hands them to ParseConfig, which walks from the
 * root table to pages, widgets and execs. Each table is wrapped in a Section, which checks keys,
 * types and ranges against the schema and supplies the defaults. An error at any depth is thrown
 * as a Problem and becomes the returned sentence in ParseConfig. A mismatch between the readers
 * and the schema is a std::logic_error instead, which ParseConfig does not catch.
 */
#include "show/config_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>

#include <toml++/toml.h>

#include "common/utf8_path.h"
#include "media/input_file.h"
#include "show/config_schema.h"

namespace show {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxConfigBytes = 1 << 20;

// An error found in the file: where, and the sentence without the place.
struct Problem {
  toml::source_position where;
  std::string sentence;
};

// Never returns, so callers may use a pointer straight after the check that failed on null. Only
// the start of the region is kept.
[[noreturn]] void Fail(const toml::source_region& where, std::string sentence) {
  throw Problem{where.begin, std::move(sentence)};
}

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::boolean:
      return "a boolean";
    // TOML's date, time and date-time types all end here.
    default:
      return "a date or time";
  }
}

// One table of the file read key by key through its table of the schema, which gives each key's
// default and range.
class Section {
 public:
  // The table, the schema and the folder are held by reference and must outlive the Section; only
  // the schema's `what` is copied.
  Section(const toml::table& table, const SchemaTable& schema, const fs::path& folder)
      : table_(table), schema_(schema), what_(schema.what), folder_(folder) {}

  // Every key of the table is one of the schema's; otherwise the first other one is an error.
  void AllowOnly() const {
    // toml++ keeps a table sorted by key, so of several unknown keys the first in that order is
    // reported, not the first in the file.
    for (auto&& [key, node] : table_) {
      if (FindKey(schema_, key.str())) continue;
      std::string list;
      for (const KeyRow& k : schema_.keys) list += (list.empty() ? "" : ", ") + std::string(k.key);
      Fail(key.source(),
           what_ + " has no key '" + std::string(key.str()) + "' (its keys are " + list + ")");
    }
  }

  const toml::node* Find(std::string_view key) const { return table_.get(key); }
  const toml::table& Table() const { return table_; }

  [[noreturn]] void Expected(const toml::node& node, std::string_view key,
                             const std::string& expected) const {
    // For example, `kind = 3` in a page gives "a page's kind is 3, expected ...", placed at the
    // value rather than at the key.
    Fail(node.source(), key_(key) + " is " + Shown(node) + ", expected " + expected);
  }

  // The default is read before the key is looked up, so a key without a default in the schema
  // throws std::logic_error here even when the file sets it. Such keys need the form with a
  // fallback; the same holds for Integer and Seconds.
  double Number(std::string_view key) const { return Number(key, Fallback(key)); }

  double Number(std::string_view key, double fallback) const {
    const KeyRow& row = Row(key);
    const toml::node* node = Find(key);
    // The fallback is returned as it is, without a range check, so a caller may pass a value
    // outside the range to mean "not given".
    if (!node) return fallback;
    std::string range = "a number from " + Plain(row.low) + " to " + Plain(row.high);
    if (!node->is_number()) Expected(*node, key, range);
    double value = node->is_integer() ? static_cast<double>(node->as_integer()->get())
                                      : node->as_floating_point()->get();
    // Written as a negation so that TOML's nan, which compares false with everything, is refused
    // too.
    if (!(value >= row.low && value <= row.high)) Expected(*node, key, range);
    return value;
  }

  // A number, or "auto" (which sets `automatic` and answers the default).
  double NumberOrAuto(std::string_view key, bool& automatic) const {
    const KeyRow& row = Row(key);
    const toml::node* node = Find(key);
    // Set on every call, so an absent key or a plain number clears the flag.
    automatic = node && node->is_string() && node->as_string()->get() == "auto";
    if (automatic) return Fallback(key);
    // Only the type is checked here, so that the message can mention "auto"; the range is left to
    // Number.
    if (node && !node->is_number())
      Expected(*node, key,
               "a number from " + Plain(row.low) + " to " + Plain(row.high) + ", or \"auto\"");
    return Number(key);
  }

  int Integer(std::string_view key) const { return Integer(key, static_cast<int>(Fallback(key))); }

  int Integer(std::string_view key, int fallback) const {
    const KeyRow& row = Row(key);
    const toml::node* node = Find(key);
    if (!node) return fallback;
    // The comparison is made in 64 bits and the value narrowed only afterwards. Narrowed first,
    // 4294967296 would become 0 and pass a range that holds 0. A float such as 10.0 is refused
    // even though it is whole.
    auto low = static_cast<std::int64_t>(row.low), high = static_cast<std::int64_t>(row.high);
    std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    if (!node->is_integer()) Expected(*node, key, range);
    std::int64_t value = node->as_integer()->get();
    if (value < low || value > high) Expected(*node, key, range);
    return static_cast<int>(value);
  }

  std::optional<std::string> Text(std::string_view key, const std::string& expected) const {
    // Called only for its check that the schema has the key. An empty string in the file comes
    // back as a text, not as absent.
    Row(key);
    const toml::node* node = Find(key);
    if (!node) return std::nullopt;
    if (!node->is_string()) Expected(*node, key, expected);
    return node->as_string()->get();
  }

  std::string RequiredText(std::string_view key, const std::string& expected) const {
    // A missing key has no place of its own, so the error points at the table.
    auto text = Text(key, expected);
    if (!text)
      Fail(table_.source(), what_ + " has no " + std::string(key) + ": expected " + expected);
    return *text;
  }

  // The enumerator of the key's word, or of its default.
  template <typename T>
  T Choice(std::string_view key) const {
    // The word from the file and the default from the schema go through the same search, so a
    // wrong default shows up as a std::logic_error and a wrong word as the user's error. T must
    // have the numbers that the schema's choices hold.
    const KeyRow& row = Row(key);
    const toml::node* node = Find(key);
    std::string_view word = row.fallback;
    std::string expected = ChoiceList(row.choices);
    if (node && !node->is_string()) Expected(*node, key, expected);
    // The view borrows the string inside the node, which lives as long as the parsed table.
    if (node) word = node->as_string()->get();
    for (const ChoiceRow& choice : row.choices)
      if (choice.word == word) return static_cast<T>(choice.value);
    if (node) Expected(*node, key, expected);
    throw std::logic_error("the default of " + std::string(key) + " is none of its choices");
  }

  media::Rgb Colour(std::string_view key) const {
    media::Rgb colour{};
    const KeyRow& row = Row(key);
    // A key with an empty default skips the parsing and answers the value-initialised colour when
    // absent, so callers for which absence matters look with Find first.
    if (!row.fallback.empty() && !media::ParseColour(std::string(row.fallback), colour))
      throw std::logic_error("the default of " + std::string(key) + " is not a colour");
    return Colour(key, colour);
  }

  media::Rgb Colour(std::string_view key, media::Rgb fallback) const {
    static const std::string expected =
        "a colour: black, white, gray, red, green, blue, yellow, cyan, magenta or \"#RRGGBB\"";
    auto text = Text(key, expected);
    if (!text) return fallback;
    media::Rgb colour;
    if (!media::ParseColour(*text, colour)) Expected(*Find(key), key, expected);
    return colour;
  }

  std::chrono::milliseconds Seconds(std::string_view key) const {
    return Seconds(key, Milliseconds(Fallback(key)));
  }

  std::chrono::milliseconds Seconds(std::string_view key,
                                    std::chrono::milliseconds fallback) const {
    if (!Find(key)) return fallback;
    // The key is present here, so the 0 is never used. The range is checked in seconds, before the
    // conversion.
    return Milliseconds(Number(key, 0));
  }

  // A path relative to the configuration's folder, that must lead to a file or a folder.
  fs::path Path(std::string_view key) const {
    // The key's type in the schema decides whether a folder or a regular file is demanded, so one
    // reader serves both.
    bool folder = Row(key).type == KeyType::Folder;
    std::string expected = folder ? "the path of a folder" : "the path of a file";
    std::string text = RequiredText(key, expected);
    fs::path path = common::PathFromUtf8(text);
    // With the folder /srv/show, "../a.png" becomes /srv/a.png. The ".." is resolved in the text
    // alone, without following symbolic links.
    if (path.is_relative()) path = (folder_ / path).lexically_normal();
    std::error_code error;
    // The overloads with an error code answer false instead of throwing, so a path that cannot be
    // examined ends in a message too. Links are followed: one that leads to a regular file passes.
    bool fits = folder ? fs::is_directory(path, error) : fs::is_regular_file(path, error);
    if (!fits)
      Fail(Find(key)->source(),
           key_(key) + " is \"" + text + "\", expected " + expected + ": " + common::Utf8Of(path) +
               (fs::exists(path, error) ? (folder ? " is not a folder" : " is not a regular file")
                                        : " does not exist"));
    return path;
  }

  const std::string& What() const { return what_; }

 private:
  // The schema's row of the key: the readers ask only for keys their table has.
  const KeyRow& Row(std::string_view key) const {
    const KeyRow* row = FindKey(schema_, key);
    if (!row)
      throw std::logic_error(what_ + " is read for a key it does not have: " + std::string(key));
    return *row;
  }

  // Defaults are stored as text in the schema. They are read in the classic locale so that "0.5"
  // means the same whatever global locale the program has set.
  double Fallback(std::string_view key) const {
    const KeyRow& row = Row(key);
    if (row.fallback.empty()) throw std::logic_error(std::string(key) + " has no default to read");
    std::istringstream in{std::string(row.fallback)};
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    return value;
  }

  static std::chrono::milliseconds Milliseconds(double seconds) {
    // Rounds instead of truncating: 1.005 * 1000 is slightly under 1005 in a double, and a cast
    // would give 1004.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
  }

  std::string key_(std::string_view key) const { return what_ + "'s " + std::string(key); }

  // A stream's default format drops trailing zeros, so a bound of 100.0 reads "100" in a message;
  // it keeps six significant digits.
  static std::string Plain(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }

  // Strings and numbers are shown as their value; a boolean, table, array or date only by its
  // type.
  static std::string Shown(const toml::node& node) {
    if (node.is_string()) return "\"" + node.as_string()->get() + "\"";
    if (node.is_integer()) return std::to_string(node.as_integer()->get());
    if (node.is_floating_point()) return Plain(node.as_floating_point()->get());
    return TypeName(node);
  }

  const toml::table& table_;
  const SchemaTable& schema_;
  std::string what_;
  const fs::path& folder_;
};

// The tables of an array of tables such as [[page]]; each must be a table.
std::vector<const toml::table*> Tables(const Section& parent, std::string_view key,
                                       const std::string& expected) {
  // The pointers lead into the parsed root, which must outlive them. An absent key and an empty
  // array both give an empty list.
  std::vector<const toml::table*> tables;
  const toml::node* node = parent.Find(key);
  if (!node) return tables;
  const toml::array* array = node->as_array();
  // This is where a single [page] written for [[page]] ends: it is a table, not an array.
  if (!array) parent.Expected(*node, key, expected);
  for (const toml::node& element : *array) {
    if (!element.is_table()) parent.Expected(element, key, expected);
    tables.push_back(element.as_table());
  }
  return tables;
}

// Fills exactly one form of the source on success: `fixed` from a number, or what ParseValueText
// finds in a string. The key is required, so callers for which it is optional check with Find
// first.
ValueSource ReadValue(const Section& section) {
  const toml::node* node = section.Find("value");
  const std::string expected = "the name of a value such as \"cpu.percent\", or a number";
  if (!node) Fail(section.Table().source(), section.What() + " has no value: expected " + expected);
  ValueSource source;
  if (node->is_number())
    source.fixed = section.Number("value", 0);
  else if (node->is_string()) {
    const std::string& text = node->as_string()->get();
    std::string why =
        ParseValueText(text, section.What() + "'s value", source.names, source.arithmetic);
    // The parser's own reason is shown only for text that looks like arithmetic and has no '|'.
    // Any other bad text gets the general sentence below, which shows the text and an example
    // name.
    if (!why.empty() && LooksLikeExpression(text) && text.find('|') == std::string::npos)
      Fail(node->source(), why);
    if (!why.empty())
      section.Expected(*node, "value", "the name of a value such as \"cpu.percent\"");
  } else
    section.Expected(*node, "value", expected);
  return source;
}

std::vector<Threshold> ReadThresholds(const Section& widget, const fs::path& folder) {
  std::vector<Threshold> thresholds;
  const std::string expected = "an array of tables such as { above = 80, color = \"red\" }";
  for (const toml::table* table : Tables(widget, "thresholds", expected)) {
    Section threshold(*table, ThresholdTable(), folder);
    threshold.AllowOnly();
    // Both keys are demanded first, so the fallbacks passed below are never used.
    if (!threshold.Find("above") || !threshold.Find("color"))
      Fail(table->source(), "a threshold needs both above and color");
    thresholds.push_back({threshold.Number("above", 0), threshold.Colour("color", {})});
  }
  // Ascending by `above`, whatever order the file has: thresholds written as 80 and then 50 are
  // kept as 50, 80. Two with the same `above` have no fixed order between them.
  std::sort(thresholds.begin(), thresholds.end(),
            [](const Threshold& a, const Threshold& b) { return a.above < b.above; });
  return thresholds;
}

// A template key, needed or not: `key` is read only when present unless it is needed.
void ReadTemplate(const Section& section, std::string_view key, const std::string& expected,
                  TextTemplate& parsed) {
  // The key is required here, so for the optional scale_label the caller checks that it is present
  // before calling.
  std::string text = section.RequiredText(key, expected);
  std::string why = ParseTemplate(text, parsed);
  if (why.empty()) return;
  // The text of a text widget; the scale_label of a graph widget.
  std::string whose =
      key == "text" ? "the text of " + section.What() : section.What() + "'s " + std::string(key);
  Fail(section.Find(key)->source(), whose + " is wrong: " + why);
}

// `each`: a value name with one '*' (which a repeated text shows as {*}), laid out in the box.
void ReadRepeat(const Section& section, Widget& w) {
  const std::string expected = "a value name with one '*', such as \"cpu.*.percent\"";
  w.each = section.RequiredText("each", expected);
  // Exactly one star passes: "cpu.*.percent" does, while a name without one, or with a second
  // after it, is refused. Braces and '|' are refused as well, so this is one plain pattern and not
  // a template or a list of alternatives.
  std::size_t star = w.each.find('*');
  if (star == std::string::npos || w.each.find('*', star + 1) != std::string::npos ||
      w.each.find_first_of("{}|") != std::string::npos)
    section.Expected(*section.Find("each"), "each", expected);
  // Needs the widget's width and height already read, so ReadWidget calls this after both. An
  // absent size is 0 by then and is caught here.
  if (w.width <= 0 || w.height <= 0)
    Fail(section.Find("each")->source(),
         section.What() + " drawn for each value needs a width and a height: the grid's box");
  w.columns = section.Integer("columns", 0);
  w.gap = section.Integer("gap");
}

// A line has its two ends and a width of its own; no box.
void ReadLine(const Section& section, Widget& w) {
  w.x2 = section.Integer("x2");
  w.y2 = section.Integer("y2");
  // The key "width" means the stroke here and may be a fraction; the widget's own width and height
  // stay 0.
  w.lineWidth = section.Number("width");
  w.colour = section.Colour("color");
}

// The table of the schema that the table's `key` (a widget's type, a page's kind) selects.
const SchemaTable& Selected(const toml::table& table, std::span<const SchemaTable> tables,
                            std::string_view key, std::string_view what, const fs::path& folder) {
  // The selecting row is taken from the first table, so the list must not be empty, and that table
  // must have the key with the choices of the whole set.
  const KeyRow& selector = *FindKey(tables.front(), key);
  // A schema of this one row, since the right table is not known until the key is read. AllowOnly
  // must not be called on it: it would refuse every other key.
  SchemaTable probe{{}, what, std::span(&selector, 1)};
  Section section(table, probe, folder);
  if (selector.fallback.empty() && !section.Find(key))
    Fail(table.source(), std::string(what) + " has no " + std::string(key) + ": expected " +
                             ChoiceList(selector.choices));
  int value = section.Choice<int>(key);
  // The number of the chosen word is matched with each table's own. The answer refers into
  // `tables`, not to the local probe, so it stays valid after the return.
  for (const SchemaTable& schema : tables)
    if (schema.value == value) return schema;
  throw std::logic_error("no table for " + std::string(what));
}

// A carried face by name, or a .ttf or .otf file that FreeType reads as a font.
FontChoice ReadFont(const Section& section) {
  FontChoice font;
  const std::string expected = FontChoiceList();
  auto text = section.Text("font", expected);
  // Without the key the default FontChoice stands.
  if (!text) return font;
  std::vector<std::string_view> names = CarriedFaceNames();
  // A carried face must match exactly, letter case included, while the extensions below match in
  // any case.
  if (std::find(names.begin(), names.end(), *text) != names.end()) {
    font.face = *text;
    return font;
  }
  // Tested before the path is looked up, so a misspelt face name is answered with the list of
  // choices and not with a file that does not exist.
  if (!media::EndsWithNoCase(*text, ".ttf") && !media::EndsWithNoCase(*text, ".otf"))
    section.Expected(*section.Find("font"), "font", expected);
  font.file = section.Path("font");
  std::string why;
  // The file is opened already here, so one that is no font is an error with a line number while
  // the configuration is read.
  if (!OpenFontFile(font.file, why))
    Fail(section.Find("font")->source(), section.What() + "'s font is \"" + *text +
                                             "\", expected a font: " + common::Utf8Of(font.file) +
                                             " " + why);
  return font;
}

Widget ReadWidget(const toml::table& table, const fs::path& folder) {
  const SchemaTable& schema = Selected(table, WidgetTables(), "type", "a widget", folder);
  Section section(table, schema, folder);
  // Comes before any reading. Find does not consult the schema, so this check is what keeps a key
  // such as "each" from taking effect on a widget type whose table lacks it.
  section.AllowOnly();
  Widget w;
  w.type = static_cast<WidgetType>(schema.value);
  w.line = static_cast<int>(table.source().begin.line);
  const WidgetType type = w.type;
  w.x = section.Integer("x");
  w.y = section.Integer("y");
  // A line leaves early because its "width" has another meaning and it has no box to demand.
  if (type == WidgetType::Line) {
    ReadLine(section, w);
    return w;
  }
  // 0 stands for "not given", which only a text may leave so; the check below looks for the keys
  // themselves.
  w.width = section.Integer("width", 0);
  w.height = section.Integer("height", 0);
  bool sized = type != WidgetType::Text;
  if (sized && (!section.Find("width") || !section.Find("height")))
    Fail(table.source(), section.What() + " needs a width and a height in pixels");
  // Asking a Section for a key outside its table throws std::logic_error, so keys that only some
  // types have are looked up in the schema first.
  if (FindKey(schema, "color")) w.colour = section.Colour("color");
  if (type == WidgetType::Text) {
    ReadTemplate(section, "text", "a template such as \"CPU {cpu.percent:.0f}%\"", w.text);
    w.size = section.Integer("size");
    w.font = ReadFont(section);
    w.align = section.Choice<Align>("align");
    w.valign = section.Choice<VerticalAlign>("valign");
    if (section.Find("value")) w.value = ReadValue(section);
    // Relies on the value having been read just above.
    if (section.Find("thresholds") && !w.value.Given())
      Fail(section.Find("thresholds")->source(),
           "a text widget's thresholds compare its value, and it has none");
  }
  if (type == WidgetType::Bar || type == WidgetType::Gauge || type == WidgetType::Graph) {
    // A repeated widget shows its matched value unless it says otherwise.
    if (section.Find("each") && !section.Find("value"))
      w.value.names = {"."};
    else
      w.value = ReadValue(section);
    // Only a graph may take "auto" for an end of its scale; for a bar or gauge the word is an
    // error of type.
    bool scaled = type == WidgetType::Graph;
    w.min = scaled ? section.NumberOrAuto("min", w.autoMin) : section.Number("min");
    w.max = scaled ? section.NumberOrAuto("max", w.autoMax) : section.Number("max");
    // With an automatic end there are no two fixed numbers to compare, so the check is skipped.
    // Equal ends are refused: min = 80 with max = 80 leaves no span. The error points at max when
    // it is written, otherwise at the widget.
    if (!w.autoMin && !w.autoMax && !(w.max > w.min))
      Fail(section.Find("max") ? section.Find("max")->source() : table.source(),
           section.What() + "'s max must be greater than its min");
    if (FindKey(schema, "track")) w.track = section.Colour("track");
  }
  if (FindKey(schema, "thresholds")) w.thresholds = ReadThresholds(section, folder);
  if (type == WidgetType::Gauge) {
    w.thickness = section.Integer("thickness", 0);
    w.start = section.Number("start");
    w.sweep = section.Number("sweep");
  }
  if (type == WidgetType::Graph) {
    // The default is the widget's width, read earlier: a graph 120 pixels wide shows 120 frames.
    w.history = section.Integer("history", w.width);
    // Left empty when absent, which is how a graph without a filled area differs from one filled
    // in black.
    if (section.Find("fill")) w.fill = section.Colour("fill");
    if (section.Find("scale_label"))
      ReadTemplate(section, "scale_label", "a template such as \"{max:.0f}\"", w.scaleLabel);
  }
  if (type == WidgetType::Rect) {
    w.border = section.Integer("border");
    w.borderColour = section.Colour("border_color");
    w.radius = section.Number("radius");
  }
  // Must follow the reading of the box, which ReadRepeat checks.
  if (section.Find("each")) ReadRepeat(section, w);
  if (type == WidgetType::Image) {
    w.path = section.Path("path");
    w.fit = section.Choice<media::Fit>("fit");
    w.resampling = section.Choice<Resampling>("resample");
  }
  return w;
}

Page ReadPage(const toml::table& table, const fs::path& folder) {
  const SchemaTable& schema = Selected(table, PageTables(), "kind", "a page", folder);
  Section section(table, schema, folder);
  section.AllowOnly();
  Page page;
  page.kind = static_cast<PageKind>(schema.value);
  const PageKind kind = page.kind;
  page.line = static_cast<int>(table.source().begin.line);
  // The fallback is the field's own zero, which keeps "not said" apart from a time given in the
  // file.
  page.duration = section.Seconds("seconds", page.duration);
  page.background = section.Colour("background");
  // A dashboard ends here; what follows is for the kinds that show something from a path.
  if (kind == PageKind::Dashboard) {
    if (section.Find("background_image")) page.backgroundImage = section.Path("background_image");
    for (const toml::table* widget :
         Tables(section, "widget", "an array of tables, written [[page.widget]]"))
      page.widgets.push_back(ReadWidget(*widget, folder));
    return page;
  }
  page.path = section.Path("path");
  page.fit = section.Choice<media::Fit>("fit");
  if (FindKey(schema, "resample")) page.resampling = section.Choice<Resampling>("resample");
  if (kind == PageKind::Slideshow) {
    page.order = section.Choice<SlideOrder>("order");
    page.perPicture = section.Seconds("picture_seconds");
  }
  if (kind == PageKind::Clip) page.fps = section.Integer("fps");
  return page;
}

ExecSource ReadExec(const toml::table& table, const fs::path& folder) {
  Section section(table, ExecTable(), folder);
  section.AllowOnly();
  ExecSource exec;
  exec.name = section.RequiredText("name", "a name of letters, digits, '_' and '-'");
  bool plain = !exec.name.empty();
  // The cast is needed because isalnum is undefined for a negative char, as the bytes of UTF-8
  // letters can be. An empty name is refused by the starting value of `plain`.
  for (char c : exec.name)
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
  if (!plain)
    section.Expected(*section.Find("name"), "name", "a name of letters, digits, '_' and '-'");
  const toml::node* command = section.Find("command");
  const std::string expected = "an array of strings: the program, then its arguments";
  if (!command) Fail(table.source(), "an exec has no command: expected " + expected);
  const toml::array* words = command->as_array();
  // An empty array is refused here, which is what makes front() below valid.
  if (!words || words->empty()) section.Expected(*command, "command", expected);
  for (const toml::node& word : *words) {
    if (!word.is_string()) section.Expected(word, "command", expected);
    exec.command.push_back(common::PathFromUtf8(word.as_string()->get()));
  }
  // A program named with a folder is found from the configuration's folder; a bare name on PATH.
  fs::path& program = exec.command.front();
  // With the folder /srv/show, "./load.sh" becomes /srv/show/load.sh, while "date" has no folder
  // part and stays as it is. Only the program is changed; relative arguments are passed on as
  // written. Whether the program exists is not checked here.
  if (program.is_relative() && program.has_parent_path())
    program = (folder / program).lexically_normal();
  exec.interval = section.Seconds("interval");
  exec.timeLimit = section.Seconds("timeout");
  return exec;
}

}  // namespace

// A quarter turn swaps the sides: 90 and 270 give 320x240, and any other value gives the upright
// 240x320.
int DefaultWidth(int direction) {
  return direction == 90 || direction == 270 ? 320 : 240;
}

int DefaultHeight(int direction) {
  return direction == 90 || direction == 270 ? 240 : 320;
}

// Answers an empty string on success. On an error in the text `config` keeps what it held, as
// everything is read into a local Config first.
std::string ParseConfig(std::string_view text, const fs::path& file, Config& config) {
  const std::string name = file.empty() ? "the built-in configuration" : common::Utf8Of(file);
  // Where relative paths start; a current folder that went away leaves them as they are.
  std::error_code ignored;
  fs::path folder = file.empty() ? fs::current_path(ignored) : fs::absolute(file, ignored);
  // For "conf/a.toml" with /srv as the current folder, the absolute path is /srv/conf/a.toml and
  // the folder /srv/conf. If no absolute path can be had, the file's own parent is used, which may
  // be relative.
  if (!file.empty()) folder = folder.empty() ? file.parent_path() : folder.parent_path();
  try {
    toml::table root;
    // The inner block turns a syntax error into a Problem with the same kind of position, so both
    // sorts of error leave through the one handler below.
    try {
      root = toml::parse(text, name);
    } catch (const toml::parse_error& error) {
      throw Problem{error.source().begin,
                    "the file is not valid TOML: " + std::string(error.description())};
    }
    Section top(root, TopTable(), folder);
    top.AllowOnly();
    Config read;
    read.file = file;
    read.direction = top.Integer("direction");
    // The range alone would let 45 through. Find is dereferenced on failure, so the schema's
    // default must itself be a multiple of 90.
    if (read.direction % 90 != 0)
      top.Expected(*top.Find("direction"), "direction", "0, 90, 180 or 270");
    read.interval = top.Seconds("interval");
    read.onExit = top.Choice<OnExit>("on_exit");
    for (const toml::table* page : Tables(top, "page", "an array of tables, written [[page]]"))
      read.pages.push_back(ReadPage(*page, folder));
    for (const toml::table* exec : Tables(top, "exec", "an array of tables, written [[exec]]")) {
      read.execs.push_back(ReadExec(*exec, folder));
      // Compares the exec just added with those before it and stops short of itself. Names must
      // differ because each one becomes the value exec.NAME.
      for (std::size_t i = 0; i + 1 < read.execs.size(); ++i)
        if (read.execs[i].name == read.execs.back().name)
          Fail(exec->source(), "a second exec is named \"" + read.execs.back().name + "\"");
    }
    if (read.pages.empty())
      Fail(root.source(), "the configuration has no page: expected at least one [[page]]");
    // Reached only once every table has been accepted, so the caller never sees a half-read
    // configuration.
    config = std::move(read);
    return {};
  } catch (const Problem& problem) {
    // Gives the form "/srv/a.toml:12:5: sentence.", with the line and column of the place; the
    // full stop is added only when the sentence lacks one.
    std::string sentence = name + ":" + std::to_string(problem.where.line) + ":" +
                           std::to_string(problem.where.column) + ": " + problem.sentence;
    if (!sentence.empty() && sentence.back() != '.') sentence += '.';
    return sentence;
  }
}

std::string LoadConfig(const fs::path& file, Config& config) {
  // Opened once and read from that descriptor, at most a byte past the limit: a FIFO put in
  // its place, or a file of hundreds of megabytes, costs nothing.
  media::InputFile input;
  std::vector<std::uint8_t> bytes;
  std::string why;
  // The one extra byte tells a file of exactly 1048576 bytes, which is accepted, from a longer
  // one, which is refused below.
  if (!input.Open(common::Utf8Of(file), why) || !input.Read(kMaxConfigBytes + 1, bytes, why))
    return common::Utf8Of(file) + " " + why + ".";
  if (bytes.size() > kMaxConfigBytes)
    return common::Utf8Of(file) + " is larger than a configuration (1 MiB).";
  // ParseConfig takes a view; the temporary string lives until the call has returned.
  return ParseConfig(std::string(bytes.begin(), bytes.end()), file, config);
}

}  // namespace show
