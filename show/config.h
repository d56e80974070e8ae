// What a configuration of klavctl show says: the direction, the frame interval, what to do at
// the end, the pages in their order and the programs whose output serves as values.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media/fit.h"
#include "show/text_template.h"

namespace show {

enum class OnExit { Keep, Builtin };
enum class WidgetType { Text, Bar, Gauge, Graph, Image, Rect, Line };
enum class PageKind { Dashboard, Picture, Slideshow, Clip };
enum class Align { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
enum class SlideOrder { Name, Random };
// The light a picture is resampled in: sRGB's encoded values keep thin dark strokes (small text
// on a screenshot) as dark as they were drawn; linear light keeps the brightness of large areas.
enum class Resampling { Srgb, Linear };

// The number a bar, gauge or graph shows: a value by name (the first of several that the system
// gives), arithmetic over values, or a fixed number.
struct ValueSource {
  // The alternatives; or, for arithmetic, its names.
  std::vector<std::string> names;
  std::optional<Expression> arithmetic;
  std::optional<double> fixed;

  bool Given() const { return fixed || arithmetic || !names.empty(); }
};

// From `above` on (inclusive), a widget takes this colour.
struct Threshold {
  double above = 0;
  media::Rgb colour;
};

struct Widget {
  WidgetType type = WidgetType::Text;
  // Where the configuration sets it, for messages: "line 12".
  int line = 0;
  int x = 0, y = 0, width = 0, height = 0;
  media::Rgb colour{255, 255, 255};
  // text
  TextTemplate text;
  int size = 16;
  Align align = Align::Left;
  VerticalAlign valign = VerticalAlign::Top;
  // a repeat: the pattern with one '*', the grid's columns (0: one row) and the gap between
  // its cells
  std::string each;
  int columns = 0;
  int gap = 2;
  // bar, gauge, graph; a text's thresholds compare its value too
  ValueSource value;
  double min = 0, max = 100;
  // graph: the scale follows its values
  bool autoMin = false, autoMax = false;
  TextTemplate scaleLabel;
  media::Rgb track{48, 48, 48};
  std::vector<Threshold> thresholds;
  // gauge: the ring's width in pixels and its angles, clockwise from twelve o'clock
  int thickness = 0;
  double start = 225, sweep = 270;
  // graph: how many frames it shows, and the area under the line
  int history = 0;
  std::optional<media::Rgb> fill;
  // rect: a border inside the box, and round corners
  int border = 0;
  media::Rgb borderColour{255, 255, 255};
  double radius = 0;
  // line: from (x, y) to (x2, y2)
  int x2 = 0, y2 = 0;
  double lineWidth = 1;
  // image
  std::filesystem::path path;
  media::Fit fit = media::Fit::Contain;
  Resampling resampling = Resampling::Srgb;
};

struct Page {
  PageKind kind = PageKind::Dashboard;
  int line = 0;
  // How long the page shows before the next one (with one page, for ever); zero when the
  // configuration does not say: kDefaultPageTime, or a slideshow's pictures once each.
  std::chrono::milliseconds duration{0};
  media::Rgb background{0, 0, 0};
  std::filesystem::path backgroundImage;
  std::vector<Widget> widgets;
  // picture, slideshow, clip
  std::filesystem::path path;
  media::Fit fit = media::Fit::Cover;
  Resampling resampling = Resampling::Srgb;
  // slideshow
  SlideOrder order = SlideOrder::Name;
  std::chrono::milliseconds perPicture{0};
  // clip
  int fps = 30;
};

// A program whose first line of output is the value `exec.NAME`, run every `interval`.
struct ExecSource {
  std::string name;
  std::vector<std::filesystem::path> command;
  std::chrono::milliseconds interval{0};
  std::chrono::milliseconds timeLimit{0};
};

struct Config {
  // The file it came from; empty for the built-in dashboard.
  std::filesystem::path file;
  int direction = 0;
  std::chrono::milliseconds interval{1000};
  OnExit onExit = OnExit::Keep;
  std::vector<Page> pages;
  std::vector<ExecSource> execs;
};

constexpr std::chrono::milliseconds kDefaultPageTime{10000};
// The schema's default of an exec's interval, as a duration.
constexpr std::chrono::milliseconds kDefaultExecInterval{10000};

// The size of the picture the panel shows in `direction` when it does not say (240x320 upright).
int DefaultWidth(int direction);
int DefaultHeight(int direction);

}  // namespace show
