#include "show/config_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>

#include <toml++/toml.h>

#include "media/input_file.h"
#include "media/utf8_path.h"

namespace show {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxCoordinate = 4096;
constexpr int kMinTextSize = 4, kMaxTextSize = 400;
constexpr int kMaxHistory = 4096;
constexpr double kMinInterval = 0.05, kMaxInterval = 3600;
constexpr double kMaxSeconds = 86400;
// A reload or a stop waits for a program that is running: its time limit bounds that wait.
constexpr double kMaxExecTimeLimit = 10;
constexpr int kMaxFps = 60;
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// An error found in the file: where, and the sentence without the place.
struct Problem {
  toml::source_position where;
  std::string sentence;
};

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
    default:
      return "a date or time";
  }
}

// One table of the file with the keys it may hold, read key by key.
class Section {
 public:
  Section(const toml::table& table, std::string what, const fs::path& folder)
      : table_(table), what_(std::move(what)), folder_(folder) {}

  // Every key of the table is one of `keys`; otherwise the first other one is an error.
  void AllowOnly(std::initializer_list<std::string_view> keys) const {
    for (auto&& [key, node] : table_) {
      if (std::find(keys.begin(), keys.end(), key.str()) != keys.end()) continue;
      std::string list;
      for (std::string_view k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
      Fail(key.source(),
           what_ + " has no key '" + std::string(key.str()) + "' (its keys are " + list + ")");
    }
  }

  const toml::node* Find(std::string_view key) const { return table_.get(key); }
  const toml::table& Table() const { return table_; }

  [[noreturn]] void Expected(const toml::node& node, std::string_view key,
                             const std::string& expected) const {
    Fail(node.source(), key_(key) + " is " + Shown(node) + ", expected " + expected);
  }

  double Number(std::string_view key, double fallback, double low, double high) const {
    const toml::node* node = Find(key);
    if (!node) return fallback;
    std::string range = "a number from " + Plain(low) + " to " + Plain(high);
    if (!node->is_number()) Expected(*node, key, range);
    double value = node->is_integer() ? static_cast<double>(node->as_integer()->get())
                                      : node->as_floating_point()->get();
    if (!(value >= low && value <= high)) Expected(*node, key, range);
    return value;
  }

  int Integer(std::string_view key, int fallback, int low, int high) const {
    const toml::node* node = Find(key);
    if (!node) return fallback;
    std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    if (!node->is_integer()) Expected(*node, key, range);
    std::int64_t value = node->as_integer()->get();
    if (value < low || value > high) Expected(*node, key, range);
    return static_cast<int>(value);
  }

  std::optional<std::string> Text(std::string_view key, const std::string& expected) const {
    const toml::node* node = Find(key);
    if (!node) return std::nullopt;
    if (!node->is_string()) Expected(*node, key, expected);
    return node->as_string()->get();
  }

  std::string RequiredText(std::string_view key, const std::string& expected) const {
    auto text = Text(key, expected);
    if (!text)
      Fail(table_.source(), what_ + " has no " + std::string(key) + ": expected " + expected);
    return *text;
  }

  template <typename T>
  T Choice(std::string_view key, T fallback,
           std::initializer_list<std::pair<std::string_view, T>> choices) const {
    const toml::node* node = Find(key);
    if (!node) return fallback;
    std::string expected;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (i > 0) expected += i + 1 == choices.size() ? " or " : ", ";
      expected += '"';
      expected += choices.begin()[i].first;
      expected += '"';
    }
    if (!node->is_string()) Expected(*node, key, expected);
    for (const auto& [name, value] : choices)
      if (node->as_string()->get() == name) return value;
    Expected(*node, key, expected);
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

  std::chrono::milliseconds Seconds(std::string_view key, std::chrono::milliseconds fallback,
                                    double low, double high) const {
    if (!Find(key)) return fallback;
    return std::chrono::milliseconds(std::llround(Number(key, 0, low, high) * 1000));
  }

  // A path relative to the configuration's folder, that must lead to a file or a folder.
  fs::path Path(std::string_view key, bool folder) const {
    std::string expected = folder ? "the path of a folder" : "the path of a file";
    std::string text = RequiredText(key, expected);
    fs::path path = media::PathFromUtf8(text);
    if (path.is_relative()) path = (folder_ / path).lexically_normal();
    std::error_code error;
    bool fits = folder ? fs::is_directory(path, error) : fs::is_regular_file(path, error);
    if (!fits)
      Fail(Find(key)->source(),
           key_(key) + " is \"" + text + "\", expected " + expected + ": " + media::Utf8Of(path) +
               (fs::exists(path, error) ? (folder ? " is not a folder" : " is not a regular file")
                                        : " does not exist"));
    return path;
  }

  const std::string& What() const { return what_; }

 private:
  std::string key_(std::string_view key) const { return what_ + "'s " + std::string(key); }

  static std::string Plain(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }

  static std::string Shown(const toml::node& node) {
    if (node.is_string()) return "\"" + node.as_string()->get() + "\"";
    if (node.is_integer()) return std::to_string(node.as_integer()->get());
    if (node.is_floating_point()) return Plain(node.as_floating_point()->get());
    return TypeName(node);
  }

  const toml::table& table_;
  std::string what_;
  const fs::path& folder_;
};

// The tables of an array of tables such as [[page]]; each must be a table.
std::vector<const toml::table*> Tables(const Section& parent, std::string_view key,
                                       const std::string& expected) {
  std::vector<const toml::table*> tables;
  const toml::node* node = parent.Find(key);
  if (!node) return tables;
  const toml::array* array = node->as_array();
  if (!array) parent.Expected(*node, key, expected);
  for (const toml::node& element : *array) {
    if (!element.is_table()) parent.Expected(element, key, expected);
    tables.push_back(element.as_table());
  }
  return tables;
}

std::vector<std::string> ValueNames(const Section& section, const toml::node& node,
                                    const std::string& text) {
  std::vector<std::string> names;
  std::size_t from = 0;
  while (true) {
    std::size_t bar = text.find('|', from);
    std::string name = text.substr(from, bar == std::string::npos ? bar : bar - from);
    if (name.empty() || name.find_first_of("{}") != std::string::npos || name.front() == ' ' ||
        name.back() == ' ')
      section.Expected(node, "value", "the name of a value such as \"cpu.percent\"");
    names.push_back(name);
    if (bar == std::string::npos) return names;
    from = bar + 1;
  }
}

ValueSource ReadValue(const Section& section) {
  const toml::node* node = section.Find("value");
  const std::string expected = "the name of a value such as \"cpu.percent\", or a number";
  if (!node) Fail(section.Table().source(), section.What() + " has no value: expected " + expected);
  ValueSource source;
  if (node->is_number())
    source.fixed = section.Number("value", 0, -1e300, 1e300);
  else if (node->is_string())
    source.names = ValueNames(section, *node, node->as_string()->get());
  else
    section.Expected(*node, "value", expected);
  return source;
}

std::vector<Threshold> ReadThresholds(const Section& widget, const fs::path& folder) {
  std::vector<Threshold> thresholds;
  const std::string expected = "an array of tables such as { above = 80, color = \"red\" }";
  for (const toml::table* table : Tables(widget, "thresholds", expected)) {
    Section threshold(*table, "a threshold", folder);
    threshold.AllowOnly({"above", "color"});
    if (!threshold.Find("above") || !threshold.Find("color"))
      Fail(table->source(), "a threshold needs both above and color");
    thresholds.push_back(
        {threshold.Number("above", 0, -1e300, 1e300), threshold.Colour("color", {})});
  }
  std::sort(thresholds.begin(), thresholds.end(),
            [](const Threshold& a, const Threshold& b) { return a.above < b.above; });
  return thresholds;
}

Resampling ReadResampling(const Section& section) {
  return section.Choice<Resampling>("resample", Resampling::Srgb,
                                    {{"srgb", Resampling::Srgb}, {"linear", Resampling::Linear}});
}

media::Fit ReadFit(const Section& section, media::Fit fallback) {
  return section.Choice<media::Fit>("fit", fallback,
                                    {{"cover", media::Fit::Cover},
                                     {"contain", media::Fit::Contain},
                                     {"stretch", media::Fit::Stretch}});
}

Widget ReadWidget(const toml::table& table, const fs::path& folder) {
  Section probe(table, "a widget", folder);
  WidgetType type = probe.Choice<WidgetType>("type", WidgetType::Text,
                                             {{"text", WidgetType::Text},
                                              {"bar", WidgetType::Bar},
                                              {"gauge", WidgetType::Gauge},
                                              {"graph", WidgetType::Graph},
                                              {"image", WidgetType::Image}});
  if (!probe.Find("type"))
    Fail(table.source(),
         "a widget has no type: expected \"text\", \"bar\", \"gauge\", \"graph\" or \"image\"");
  static const char* const kNames[] = {"a text widget", "a bar widget", "a gauge widget",
                                       "a graph widget", "an image widget"};
  Section section(table, kNames[static_cast<int>(type)], folder);
  Widget w;
  w.type = type;
  w.line = static_cast<int>(table.source().begin.line);
  switch (type) {
    case WidgetType::Text:
      section.AllowOnly(
          {"type", "x", "y", "width", "height", "color", "text", "size", "align", "valign"});
      break;
    case WidgetType::Bar:
      section.AllowOnly({"type", "x", "y", "width", "height", "color", "value", "min", "max",
                         "track", "thresholds"});
      break;
    case WidgetType::Gauge:
      section.AllowOnly({"type", "x", "y", "width", "height", "color", "value", "min", "max",
                         "track", "thresholds", "thickness", "start", "sweep"});
      break;
    case WidgetType::Graph:
      section.AllowOnly(
          {"type", "x", "y", "width", "height", "color", "value", "min", "max", "history", "fill"});
      break;
    case WidgetType::Image:
      section.AllowOnly({"type", "x", "y", "width", "height", "path", "fit", "resample"});
      break;
  }
  w.x = section.Integer("x", 0, -kMaxCoordinate, kMaxCoordinate);
  w.y = section.Integer("y", 0, -kMaxCoordinate, kMaxCoordinate);
  bool sized = type != WidgetType::Text;
  w.width = section.Integer("width", 0, sized ? 1 : 0, kMaxCoordinate);
  w.height = section.Integer("height", 0, sized ? 1 : 0, kMaxCoordinate);
  if (sized && (!section.Find("width") || !section.Find("height")))
    Fail(table.source(), section.What() + " needs a width and a height in pixels");
  w.colour = section.Colour("color", w.colour);
  if (type == WidgetType::Text) {
    std::string text =
        section.RequiredText("text", "a template such as \"CPU {cpu.percent:.0f}%\"");
    std::string why = ParseTemplate(text, w.text);
    if (!why.empty())
      Fail(section.Find("text")->source(), "the text of a text widget is wrong: " + why);
    w.size = section.Integer("size", w.size, kMinTextSize, kMaxTextSize);
    w.align = section.Choice<Align>(
        "align", Align::Left,
        {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}});
    w.valign = section.Choice<VerticalAlign>("valign", VerticalAlign::Top,
                                             {{"top", VerticalAlign::Top},
                                              {"middle", VerticalAlign::Middle},
                                              {"bottom", VerticalAlign::Bottom}});
  }
  if (type == WidgetType::Bar || type == WidgetType::Gauge || type == WidgetType::Graph) {
    w.value = ReadValue(section);
    w.min = section.Number("min", 0, -1e300, 1e300);
    w.max = section.Number("max", 100, -1e300, 1e300);
    if (!(w.max > w.min))
      Fail(section.Find("max") ? section.Find("max")->source() : table.source(),
           section.What() + "'s max must be greater than its min");
    if (type != WidgetType::Graph) w.track = section.Colour("track", w.track);
  }
  if (type == WidgetType::Bar || type == WidgetType::Gauge)
    w.thresholds = ReadThresholds(section, folder);
  if (type == WidgetType::Gauge) {
    w.thickness = section.Integer("thickness", 0, 1, kMaxCoordinate);
    w.start = section.Number("start", w.start, -360, 360);
    w.sweep = section.Number("sweep", w.sweep, 1, 360);
  }
  if (type == WidgetType::Graph) {
    w.history = section.Integer("history", w.width, 2, kMaxHistory);
    if (section.Find("fill")) w.fill = section.Colour("fill", {});
  }
  if (type == WidgetType::Image) {
    w.path = section.Path("path", false);
    w.fit = ReadFit(section, media::Fit::Contain);
    w.resampling = ReadResampling(section);
  }
  return w;
}

Page ReadPage(const toml::table& table, const fs::path& folder) {
  Section probe(table, "a page", folder);
  PageKind kind = probe.Choice<PageKind>("kind", PageKind::Dashboard,
                                         {{"dashboard", PageKind::Dashboard},
                                          {"picture", PageKind::Picture},
                                          {"slideshow", PageKind::Slideshow},
                                          {"clip", PageKind::Clip}});
  static const char* const kNames[] = {"a dashboard page", "a picture page", "a slideshow page",
                                       "a clip page"};
  Section section(table, kNames[static_cast<int>(kind)], folder);
  Page page;
  page.kind = kind;
  page.line = static_cast<int>(table.source().begin.line);
  switch (kind) {
    case PageKind::Dashboard:
      section.AllowOnly({"kind", "seconds", "background", "background_image", "widget"});
      break;
    case PageKind::Picture:
      section.AllowOnly({"kind", "seconds", "path", "fit", "background", "resample"});
      break;
    case PageKind::Slideshow:
      section.AllowOnly(
          {"kind", "seconds", "path", "fit", "background", "resample", "order", "picture_seconds"});
      break;
    case PageKind::Clip:
      section.AllowOnly({"kind", "seconds", "path", "fit", "background", "fps"});
      break;
  }
  page.duration = section.Seconds("seconds", page.duration, kMinInterval, kMaxSeconds);
  page.background = section.Colour("background", page.background);
  if (kind == PageKind::Dashboard) {
    if (section.Find("background_image"))
      page.backgroundImage = section.Path("background_image", false);
    for (const toml::table* widget :
         Tables(section, "widget", "an array of tables, written [[page.widget]]"))
      page.widgets.push_back(ReadWidget(*widget, folder));
    return page;
  }
  page.path = section.Path("path", kind == PageKind::Slideshow);
  page.fit = ReadFit(section, media::Fit::Cover);
  page.resampling = ReadResampling(section);
  if (kind == PageKind::Slideshow) {
    page.order = section.Choice<SlideOrder>(
        "order", SlideOrder::Name, {{"name", SlideOrder::Name}, {"random", SlideOrder::Random}});
    page.perPicture =
        section.Seconds("picture_seconds", kDefaultPictureTime, kMinInterval, kMaxSeconds);
  }
  if (kind == PageKind::Clip) page.fps = section.Integer("fps", page.fps, 1, kMaxFps);
  return page;
}

ExecSource ReadExec(const toml::table& table, const fs::path& folder) {
  Section section(table, "an exec", folder);
  section.AllowOnly({"name", "command", "interval", "timeout"});
  ExecSource exec;
  exec.name = section.RequiredText("name", "a name of letters, digits, '_' and '-'");
  bool plain = !exec.name.empty();
  for (char c : exec.name)
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
  if (!plain)
    section.Expected(*section.Find("name"), "name", "a name of letters, digits, '_' and '-'");
  const toml::node* command = section.Find("command");
  const std::string expected = "an array of strings: the program, then its arguments";
  if (!command) Fail(table.source(), "an exec has no command: expected " + expected);
  const toml::array* words = command->as_array();
  if (!words || words->empty()) section.Expected(*command, "command", expected);
  for (const toml::node& word : *words) {
    if (!word.is_string()) section.Expected(word, "command", expected);
    exec.command.push_back(media::PathFromUtf8(word.as_string()->get()));
  }
  // A program named with a folder is found from the configuration's folder; a bare name on PATH.
  fs::path& program = exec.command.front();
  if (program.is_relative() && program.has_parent_path())
    program = (folder / program).lexically_normal();
  exec.interval = section.Seconds("interval", kDefaultExecInterval, kMinInterval, kMaxSeconds);
  exec.timeLimit =
      section.Seconds("timeout", kDefaultExecTimeLimit, kMinInterval, kMaxExecTimeLimit);
  return exec;
}

}  // namespace

int DefaultWidth(int direction) {
  return direction == 90 || direction == 270 ? 320 : 240;
}

int DefaultHeight(int direction) {
  return direction == 90 || direction == 270 ? 240 : 320;
}

std::string ParseConfig(std::string_view text, const fs::path& file, Config& config) {
  const std::string name = file.empty() ? "the built-in configuration" : media::Utf8Of(file);
  // Where relative paths start; a current folder that went away leaves them as they are.
  std::error_code ignored;
  fs::path folder = file.empty() ? fs::current_path(ignored) : fs::absolute(file, ignored);
  if (!file.empty()) folder = folder.empty() ? file.parent_path() : folder.parent_path();
  try {
    toml::table root;
    try {
      root = toml::parse(text, name);
    } catch (const toml::parse_error& error) {
      throw Problem{error.source().begin,
                    "the file is not valid TOML: " + std::string(error.description())};
    }
    Section top(root, "the configuration", folder);
    top.AllowOnly({"direction", "interval", "on_exit", "page", "exec"});
    Config read;
    read.file = file;
    read.direction = top.Integer("direction", 0, 0, 270);
    if (read.direction % 90 != 0)
      top.Expected(*top.Find("direction"), "direction", "0, 90, 180 or 270");
    read.interval = top.Seconds("interval", read.interval, kMinInterval, kMaxInterval);
    read.onExit = top.Choice<OnExit>("on_exit", OnExit::Keep,
                                     {{"keep", OnExit::Keep}, {"builtin", OnExit::Builtin}});
    for (const toml::table* page : Tables(top, "page", "an array of tables, written [[page]]"))
      read.pages.push_back(ReadPage(*page, folder));
    for (const toml::table* exec : Tables(top, "exec", "an array of tables, written [[exec]]")) {
      read.execs.push_back(ReadExec(*exec, folder));
      for (std::size_t i = 0; i + 1 < read.execs.size(); ++i)
        if (read.execs[i].name == read.execs.back().name)
          Fail(exec->source(), "a second exec is named \"" + read.execs.back().name + "\"");
    }
    if (read.pages.empty())
      Fail(root.source(), "the configuration has no page: expected at least one [[page]]");
    config = std::move(read);
    return {};
  } catch (const Problem& problem) {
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
  if (!input.Open(media::Utf8Of(file), why) || !input.Read(kMaxConfigBytes + 1, bytes, why))
    return media::Utf8Of(file) + " " + why + ".";
  if (bytes.size() > kMaxConfigBytes)
    return media::Utf8Of(file) + " is larger than a configuration (1 MiB).";
  return ParseConfig(std::string(bytes.begin(), bytes.end()), file, config);
}

}  // namespace show
