/*
 * Describes the configuration's keys as constant rows and offers lookups and text made from them.
 * Rows shared by several tables are defined first, then gathered into one key array per table, and
 * each array is wrapped in a SchemaTable with its name and enumerator. FindKey looks a key up in
 * such a table, while TomlDefault and MarkdownKeys turn the same rows into text, so a change to a
 * row shows in both. The tables are constants that live as long as the program, so the references,
 * spans and pointers handed out stay valid.
 */
#include "show/config_schema.h"

#include <sstream>
#include <stdexcept>

#include "show/config.h"

namespace show {

namespace {

// Bounds sizes as well as positions, so sums such as x + width (at most 8192) stay far inside an
// int.
constexpr double kMaxCoordinate = 4096;
// Means "no limit" in a row. It is finite, so infinity still falls out of range, and TypeText
// compares with it to leave the range out of the docs.
constexpr double kAnyNumber = 1e300;
// Dividing by 1000.0 and not 1000 keeps the fraction: a count of 250 gives 0.25. The result is the
// lower bound of every Seconds key below, not just of the frame interval.
constexpr double kMinInterval = kShortestInterval.count() / 1000.0, kMaxInterval = 3600;
constexpr double kMaxSeconds = 86400;
// A reload or a stop waits for a program that is running: its time limit bounds that wait.
constexpr double kMaxExecTimeLimit = 10;
// Limits the columns a configuration may ask for, not the number of matches: the grid uses fewer
// columns when fewer values match.
constexpr double kMaxRepeat = 256;

// Turns an enumerator of any enum into an int so that one row type serves every choice. The enum's
// type is lost here, so whoever reads the number back must cast it to the enum the key belongs to.
template <typename T>
constexpr ChoiceRow Word(std::string_view word, T value) {
  return {word, static_cast<int>(value)};
}

// In this and the following lists the words are what the configuration writes, and the default of
// a ChoiceKey must be one of them; nothing here checks that it is.
constexpr ChoiceRow kOnExits[] = {Word("keep", OnExit::Keep), Word("builtin", OnExit::Builtin)};
constexpr ChoiceRow kAligns[] = {Word("left", Align::Left), Word("center", Align::Center),
                                 Word("right", Align::Right)};
constexpr ChoiceRow kVerticalAligns[] = {Word("top", VerticalAlign::Top),
                                         Word("middle", VerticalAlign::Middle),
                                         Word("bottom", VerticalAlign::Bottom)};
constexpr ChoiceRow kFits[] = {Word("cover", media::Fit::Cover),
                               Word("contain", media::Fit::Contain),
                               Word("stretch", media::Fit::Stretch)};
constexpr ChoiceRow kResamplings[] = {Word("srgb", Resampling::Srgb),
                                      Word("linear", Resampling::Linear)};
constexpr ChoiceRow kOrders[] = {Word("name", SlideOrder::Name),
                                 Word("random", SlideOrder::Random)};
// Must stay in step with kWidgets below: a type listed here but without a table there makes
// WidgetTable throw.
constexpr ChoiceRow kWidgetTypes[] = {
    Word("text", WidgetType::Text),   Word("bar", WidgetType::Bar),
    Word("gauge", WidgetType::Gauge), Word("graph", WidgetType::Graph),
    Word("image", WidgetType::Image), Word("rect", WidgetType::Rect),
    Word("line", WidgetType::Line)};
// The same rule ties these to kPages: each kind needs its table, or PageTable throws.
constexpr ChoiceRow kPageKinds[] = {
    Word("dashboard", PageKind::Dashboard), Word("picture", PageKind::Picture),
    Word("slideshow", PageKind::Slideshow), Word("clip", PageKind::Clip)};

// The keys several tables share.
constexpr KeyRow kType = ChoiceKey("type", "", kWidgetTypes, "what the widget draws").Needed();
// Negative positions are allowed, so a widget may begin outside the picture and be partly visible.
constexpr KeyRow kX =
    IntegerKey("x", "0", -kMaxCoordinate, kMaxCoordinate, "pixels from the picture's left edge");
constexpr KeyRow kY =
    IntegerKey("y", "0", -kMaxCoordinate, kMaxCoordinate, "pixels from the picture's top edge");
// At least 1, because these widgets are drawn into a box. A text widget does not use this row or
// kHeight: it has its own, which accept 0 for "no box".
constexpr KeyRow kWidth =
    IntegerKey("width", "", 1, kMaxCoordinate, "the box's width in pixels").Needed();
constexpr KeyRow kHeight =
    IntegerKey("height", "", 1, kMaxCoordinate, "the box's height in pixels").Needed();
constexpr KeyRow kColour = ColourKey("color", "white", "what is drawn");
// Needed and Example each return a changed copy of the row, so they can be chained in either
// order. A row that is needed has no fallback; its example supplies the value for a sample
// configuration.
constexpr KeyRow kValue = ValueKey("value",
                                   "a value's name (of several, the first given), arithmetic or a "
                                   "number; with each, the matched value unless given")
                              .Needed()
                              .Example("cpu.percent");
// A row limits one key by itself, so "max greater than min" can't be expressed in low and high and
// is stated in the help. Drawing divides by max - min, so the rule matters.
constexpr KeyRow kMin = NumberKey("min", "0", -kAnyNumber, kAnyNumber, "the value shown as empty");
constexpr KeyRow kMax =
    NumberKey("max", "100", -kAnyNumber, kAnyNumber, "the value shown as full; greater than min");
constexpr KeyRow kTrack = ColourKey("track", "#303030", "the part not filled");
constexpr KeyRow kThresholds =
    PlainKey("thresholds", KeyType::Thresholds, "from each above on, the colour is the threshold's")
        .Example("[ { above = 80, color = \"red\" } ]");
// Two rows exist for the key "fit" because the default is part of the row: an image widget shows
// the whole picture, a page fills the screen.
constexpr KeyRow kImageFit =
    ChoiceKey("fit", "contain", kFits, "how the picture is fitted into its box");
constexpr KeyRow kPictureFit =
    ChoiceKey("fit", "cover", kFits, "how the picture is fitted to the screen");
constexpr KeyRow kResample =
    ChoiceKey("resample", "srgb", kResamplings,
              "srgb keeps thin dark strokes dark; linear keeps large areas' light");
constexpr KeyRow kKind = ChoiceKey("kind", "dashboard", kPageKinds, "what the page shows");
// The fallback is empty because the default depends on the page's kind; the help says which one
// applies.
constexpr KeyRow kPageSeconds =
    SecondsKey("seconds", "", kMinInterval, kMaxSeconds,
               "how long the page shows: 10, or a slideshow's pictures once")
        .Example("10");
constexpr KeyRow kBackground =
    ColourKey("background", "black", "the colour around and under what is drawn");

// A repeat: the widget drawn once for every value that matches, in a grid in its box.
constexpr KeyRow kEach =
    PlainKey("each", KeyType::Pattern,
             "draw it once for every value matching this name with one '*', in a grid")
        .Example("cpu.*.percent");
// No fallback, since the default is the number of matches, known only when the page is drawn.
constexpr KeyRow kColumns =
    IntegerKey("columns", "", 1, kMaxRepeat, "the grid's columns: all in one row unless given")
        .Example("4");
constexpr KeyRow kGap = IntegerKey("gap", "2", 0, kMaxCoordinate, "pixels between the cells");

// The range of direction also admits numbers such as 45; that just four of them are meant is said
// in the help, as a low and a high can't express steps.
constexpr KeyRow kTopKeys[] = {
    IntegerKey("direction", "0", 0, 270,
               "0, 90, 180 or 270: 0 and 180 draw 240x320, 90 and 270 draw 320x240"),
    SecondsKey("interval", "1.0", kMinInterval, kMaxInterval, "seconds from one frame to the next"),
    ChoiceKey("on_exit", "keep", kOnExits,
              "at the end: keep the last picture, or give the panel back to its built-in ones"),
    TablesKey("page", "page", "the pages, shown in turn; at least one").Needed(),
    TablesKey("exec", "exec", "programs whose first line of output is a value"),
};

// Rows are listed in the order MarkdownKeys prints them, so moving one moves it in the docs' table
// too.
constexpr KeyRow kDashboardKeys[] = {
    kKind,
    kPageSeconds,
    kBackground,
    PlainKey("background_image", KeyType::File, "a picture under the widgets, fitted to cover")
        .Example("wallpaper.png"),
    TablesKey("widget", "widget", "the widgets, drawn in their order"),
};

constexpr KeyRow kPictureKeys[] = {
    kKind,
    kPageSeconds,
    PlainKey("path", KeyType::File, "a picture file, relative to the configuration's folder")
        .Needed()
        .Example("photo.jpg"),
    kPictureFit,
    kBackground,
    kResample,
};

constexpr KeyRow kSlideshowKeys[] = {
    kKind,
    kPageSeconds,
    PlainKey("path", KeyType::Folder, "a folder of pictures, listed again each time")
        .Needed()
        .Example("pictures"),
    kPictureFit,
    kBackground,
    kResample,
    ChoiceKey("order", "name", kOrders, "the pictures by name or in a random order"),
    SecondsKey("picture_seconds", "5", kMinInterval, kMaxSeconds, "how long each picture shows"),
};

// A key left out of an array is unknown to that table: FindKey gives nullptr for "resample" on a
// clip page, though picture and slideshow pages take it.
constexpr KeyRow kClipKeys[] = {
    kKind,
    kPageSeconds,
    PlainKey("path", KeyType::File, "a clip, converted and uploaded once (needs ffmpeg)")
        .Needed()
        .Example("loop.mp4"),
    kPictureFit,
    kBackground,
    IntegerKey("fps", "30", 1, 60, "frames a second of the converted clip"),
};

// Width and height may be 0 or absent here, and value is optional because it serves the thresholds
// alone. The font row is written out in braces because PlainKey, the nearest maker, can't carry a
// fallback.
constexpr KeyRow kTextKeys[] = {
    kType,
    kX,
    kY,
    IntegerKey("width", "", 0, kMaxCoordinate,
               "with a width the text is aligned in it and cut; without, around x")
        .Example("240"),
    IntegerKey("height", "", 0, kMaxCoordinate,
               "with a height the text is cut at it and aligned in it")
        .Example("60"),
    kColour,
    PlainKey("text", KeyType::Template, "a template of values in braces")
        .Needed()
        .Example("CPU {cpu.percent:.0f}%"),
    IntegerKey("size", "16", 4, 400, "pixels to the em"),
    {"font", KeyType::Font, kDefaultFace, 0, 0,
     "the face: one carried inside klavctl, or a font file relative to the configuration's folder"},
    ChoiceKey("align", "left", kAligns, "where in its width the text goes"),
    ChoiceKey("valign", "top", kVerticalAligns, "where in its height the text goes"),
    ValueKey("value", "what its thresholds compare: a value's name, arithmetic or a number")
        .Example("cpu.percent"),
    kThresholds,
    kEach,
    kColumns,
    kGap,
};

constexpr KeyRow kBarKeys[] = {kType, kX,   kY,     kWidth,      kHeight, kColour,  kValue,
                               kMin,  kMax, kTrack, kThresholds, kEach,   kColumns, kGap};

// The 18% in the help of thickness repeats kGaugeThicknessShare in show/dashboard.cpp; change the
// two together.
constexpr KeyRow kGaugeKeys[] = {
    kType,
    kX,
    kY,
    kWidth,
    kHeight,
    kColour,
    kValue,
    kMin,
    kMax,
    kTrack,
    kThresholds,
    IntegerKey("thickness", "", 1, kMaxCoordinate,
               "the ring's width in pixels: 18% of its radius unless given")
        .Example("14"),
    NumberKey("start", "225", -360, 360,
              "where the ring starts, degrees clockwise from twelve o'clock"),
    NumberKey("sweep", "270", 1, 360, "how many degrees the ring spans"),
    kEach,
    kColumns,
    kGap,
};

// The min and max rows replace the shared kMin and kMax, since a graph also takes "auto" there.
// They are built as plain KeyRows because Scale has no maker, and they still carry the bounds that
// hold for a number.
constexpr KeyRow kGraphKeys[] = {
    kType,
    kX,
    kY,
    kWidth,
    kHeight,
    ColourKey("color", "white", "the line"),
    kValue,
    KeyRow{"min", KeyType::Scale, "0", -kAnyNumber, kAnyNumber,
           "the value at the bottom; \"auto\": a 1-2-5 step below the graph's values"},
    KeyRow{"max", KeyType::Scale, "100", -kAnyNumber, kAnyNumber,
           "the value at the top; \"auto\": a 1-2-5 step above the graph's values"},
    IntegerKey("history", "", 2, 4096, "how many frames it shows: one a pixel unless given")
        .Example("60"),
    ColourKey("fill", "", "the area under the line; none unless given").Example("#16324A"),
    kThresholds,
    PlainKey("scale_label", KeyType::Template,
             "a template with {min} and {max}, drawn in the top left corner")
        .Example("{max:.0f}"),
    kEach,
    kColumns,
    kGap,
};

constexpr KeyRow kImageKeys[] = {
    kType,
    kX,
    kY,
    kWidth,
    kHeight,
    PlainKey("path", KeyType::File, "a picture file, relative to the configuration's folder")
        .Needed()
        .Example("logo.png"),
    kImageFit,
    kResample,
    kEach,
    kColumns,
    kGap,
};

constexpr KeyRow kRectKeys[] = {
    kType,
    kX,
    kY,
    kWidth,
    kHeight,
    ColourKey("color", "white", "the inside"),
    IntegerKey("border", "0", 0, kMaxCoordinate, "the border's width in pixels, drawn inside"),
    ColourKey("border_color", "white", "the border"),
    NumberKey("radius", "0", 0, kMaxCoordinate, "the corners' radius in pixels"),
    kEach,
    kColumns,
    kGap,
};

// Here "width" is the stroke's thickness, with fractions allowed, not a box's width. A line runs
// between two points and has no box to split into cells, so the repeat keys each, columns and gap
// are left out.
constexpr KeyRow kLineKeys[] = {
    kType,
    kX,
    kY,
    IntegerKey("x2", "0", -kMaxCoordinate, kMaxCoordinate, "where the line ends, from the left"),
    IntegerKey("y2", "0", -kMaxCoordinate, kMaxCoordinate, "where the line ends, from the top"),
    NumberKey("width", "1", 0.25, 256, "the line's width in pixels"),
    kColour,
};

// Both keys are needed, so a threshold never falls back to a colour the user did not write.
constexpr KeyRow kThresholdKeys[] = {
    NumberKey("above", "", -kAnyNumber, kAnyNumber, "from this value on (inclusive)")
        .Needed()
        .Example("80"),
    ColourKey("color", "", "the colour taken").Needed().Example("red"),
};

constexpr KeyRow kExecKeys[] = {
    PlainKey("name", KeyType::Text, "the value exec.NAME: letters, digits, '_' and '-'")
        .Needed()
        .Example("greeting"),
    PlainKey("command", KeyType::Command, "the program (found on PATH), then its arguments")
        .Needed(),
    SecondsKey("interval", "10", kMinInterval, kMaxSeconds, "seconds between runs"),
    SecondsKey("timeout", "2", kMinInterval, kMaxExecTimeLimit,
               "seconds before the program is stopped"),
};

// The name repeats the word from kWidgetTypes and the value its enumerator; ByValue searches by
// the value, so the order here matters only to those who walk WidgetTables.
constexpr SchemaTable kWidgets[] = {
    {"text", "a text widget", kTextKeys, static_cast<int>(WidgetType::Text)},
    {"bar", "a bar widget", kBarKeys, static_cast<int>(WidgetType::Bar)},
    {"gauge", "a gauge widget", kGaugeKeys, static_cast<int>(WidgetType::Gauge)},
    {"graph", "a graph widget", kGraphKeys, static_cast<int>(WidgetType::Graph)},
    {"image", "an image widget", kImageKeys, static_cast<int>(WidgetType::Image)},
    {"rect", "a rect widget", kRectKeys, static_cast<int>(WidgetType::Rect)},
    {"line", "a line widget", kLineKeys, static_cast<int>(WidgetType::Line)},
};

constexpr SchemaTable kPages[] = {
    {"dashboard", "a dashboard page", kDashboardKeys, static_cast<int>(PageKind::Dashboard)},
    {"picture", "a picture page", kPictureKeys, static_cast<int>(PageKind::Picture)},
    {"slideshow", "a slideshow page", kSlideshowKeys, static_cast<int>(PageKind::Slideshow)},
    {"clip", "a clip page", kClipKeys, static_cast<int>(PageKind::Clip)},
};

// These three keep the default value 0, which may equal a widget's or a page's enumerator. That
// does no harm because ByValue is called with kWidgets or kPages and never sees them.
constexpr SchemaTable kTop{"top", "the configuration", kTopKeys};
constexpr SchemaTable kThreshold{"threshold", "a threshold", kThresholdKeys};
constexpr SchemaTable kExec{"exec", "an exec", kExecKeys};

// Returns a reference, so there is no way to say "not found"; a value without a table is a mistake
// in the program and throws.
const SchemaTable& ByValue(std::span<const SchemaTable> tables, int value) {
  for (const SchemaTable& table : tables)
    if (table.value == value) return table;
  throw std::logic_error("no configuration table for enumerator " + std::to_string(value));
}

// A stream drops trailing zeros, so 4096 prints as "4096" and 0.25 as "0.25", where std::to_string
// would give "4096.000000". It keeps six significant digits: a bound of 1000000 would print as
// "1e+06".
std::string Plain(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Scale is not among them because its defaults are numbers; a fallback of auto would come out
// without quotes. Command and Thresholds are absent as their examples are written as whole TOML
// arrays.
bool Quoted(KeyType type) {
  return type == KeyType::Choice || type == KeyType::Colour || type == KeyType::Text ||
         type == KeyType::Pattern || type == KeyType::Template || type == KeyType::Value ||
         type == KeyType::File || type == KeyType::Folder || type == KeyType::Font;
}

std::string TypeText(const KeyRow& key) {
  switch (key.type) {
    case KeyType::Integer:
      return "whole number, " + Plain(key.low) + " to " + Plain(key.high);
    case KeyType::Number:
      // Only the upper bound is tested, so a row limited below but not above prints as plain
      // "number". The min key gives "number", the sweep key "number, 1 to 360".
      return key.high >= kAnyNumber ? "number"
                                    : "number, " + Plain(key.low) + " to " + Plain(key.high);
    case KeyType::Seconds:
      return "seconds, " + Plain(key.low) + " to " + Plain(key.high);
    case KeyType::Choice:
      return ChoiceList(key.choices);
    case KeyType::Colour:
      return "colour";
    case KeyType::Text:
      return "text";
    case KeyType::Template:
      return "template";
    case KeyType::Value:
      return "value name, arithmetic or number";
    case KeyType::Scale:
      return "number or \"auto\"";
    case KeyType::Pattern:
      return "value name with one *";
    case KeyType::File:
      return "file";
    case KeyType::Folder:
      return "folder";
    case KeyType::Font:
      return FontChoiceList();
    case KeyType::Command:
      return "array of strings";
    case KeyType::Thresholds:
      return "array of thresholds";
    case KeyType::Tables:
      return "array of " + std::string(key.nested) + " tables";
  }
  // Reached only by a number outside the enum; a new KeyType needs its own case above, or its docs
  // cell stays empty.
  return {};
}

}  // namespace

std::span<const SchemaTable> WidgetTables() {
  return kWidgets;
}

std::span<const SchemaTable> PageTables() {
  return kPages;
}

const SchemaTable& TopTable() {
  return kTop;
}

const SchemaTable& ThresholdTable() {
  return kThreshold;
}

const SchemaTable& ExecTable() {
  return kExec;
}

const SchemaTable& WidgetTable(int value) {
  return ByValue(kWidgets, value);
}

const SchemaTable& PageTable(int value) {
  return ByValue(kPages, value);
}

// The pointer goes into the constant arrays, so it may be kept. A key appearing twice in one table
// would yield its first row.
const KeyRow* FindKey(const SchemaTable& table, std::string_view key) {
  for (const KeyRow& row : table.keys)
    if (row.key == key) return &row;
  return nullptr;
}

// The comma follows every name, which lets the closing "or" phrase fit after any number of them:
// two faces give "A", "B", or the path.
std::string FontChoiceList() {
  std::string list;
  for (std::string_view name : CarriedFaceNames()) list += "\"" + std::string(name) + "\", ";
  return list + "or the path of a .ttf or .otf file";
}

std::string ChoiceList(std::span<const ChoiceRow> choices) {
  std::string list;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The last word is joined with "or" and the earlier ones with commas: "left", "center" or
    // "right". A single word stands alone, and no words give an empty string.
    if (i > 0) list += i + 1 == choices.size() ? " or " : ", ";
    list += '"';
    list += choices[i].word;
    list += '"';
  }
  return list;
}

// Quotes are put around the text without escaping, so defaults and examples of quoted types must
// contain no quote or backslash.
std::string TomlLiteral(const KeyRow& key, std::string_view raw) {
  std::string text(raw);
  return Quoted(key.type) ? "\"" + text + "\"" : text;
}

// Tests the fallback before quoting; otherwise a text key without a default would give a pair of
// quotes, and MarkdownKeys could not tell it from a real default.
std::string TomlDefault(const KeyRow& key) {
  return key.fallback.empty() ? std::string() : TomlLiteral(key, key.fallback);
}

// Cells are written as they stand, so a '|' in a help or type text would split its row into too
// many columns.
std::string MarkdownKeys(const SchemaTable& table) {
  std::string out = "| key | type | default | what it says |\n|---|---|---|---|\n";
  for (const KeyRow& key : table.keys) {
    std::string fallback = TomlDefault(key);
    // Without a default, a needed key says so and an optional one gets a dash, leaving its help to
    // explain what happens.
    if (fallback.empty())
      fallback = key.required ? "needed" : "—";
    else
      fallback = "`" + fallback + "`";
    std::string type = TypeText(key);
    out += "| `" + std::string(key.key) + "` | " + type + " | " + fallback + " | " +
           std::string(key.help) + " |\n";
  }
  return out;
}

}  // namespace show
