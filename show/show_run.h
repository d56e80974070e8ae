// klavctl show: reads the configuration, then draws a frame at every interval and uploads it
// when it differs from the last one the panel took. It keeps going through a missing or
// unplugged panel (searching again every 2 seconds) and through a configuration that changed
// into a wrong one (the previous one goes on); only a stop request or the number of frames asked
// for ends it, and then it does the configuration's on_exit. One line on stderr per change.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "show/config.h"
#include "show/panel_link.h"
#include "show/values/values.h"

namespace show {

// The most bytes a frame takes on the wire, a quarter of a second at full speed: a frame that
// would be larger is reduced to a palette (media/png_budget.h).
inline constexpr std::size_t kFrameBytes = 16 * 1024;

// One frame as the loop drew it: the still picture (nullptr on a clip page or when there is
// none to show), the values it was drawn from, the page, and whether the panel took part.
struct FrameShown {
  const media::Picture* picture = nullptr;
  const Values& values;
  std::size_t pageIndex = 0;
  bool onPanel = false;
};

// The start of show's lines on stderr ("klavctl show: panel found: ...").
inline constexpr char kShowVoice[] = "klavctl show";

struct ShowOptions {
  // Empty: the built-in default dashboard.
  std::filesystem::path configFile;
  // Turns the panel (and the default dashboard's layout) whatever the configuration says.
  std::optional<int> direction;
  // One frame, uploaded; the panel keeps it (on_exit does not apply).
  bool once = false;
  // Stop after this many frames; 0 runs until stopped.
  long long frames = 0;
  // Each frame's values as one line of JSON on stdout.
  bool printValues = false;
  // Every value at every frame, not only those the configuration names (the studio lists them).
  bool allValues = false;
  // The page a preview draws, counted from 1.
  int page = 1;
  // The studio's hooks: every frame as drawn, and at the start of every frame a configuration
  // that replaces the running one when it gives one.
  std::function<void(const FrameShown&)> onFrame;
  std::function<std::optional<Config>()> replacement;
  // What the loop's lines start with.
  std::string_view voice = kShowVoice;
};

enum class ShowEnd { Done, Failed, ConfigError };

// The configuration the options name; a sentence on stderr and ConfigError when it is wrong.
ShowEnd LoadShowConfig(const ShowOptions& options, Config& config);

// Whether the machine has a graphics card that gives figures, for the built-in dashboard's row.
bool HasGpu();

// Runs on the panel until stopped (or for the frames asked for).
ShowEnd RunShow(const ShowOptions& options, PanelLink& panel);
// The same with a configuration already read.
ShowEnd RunShowConfig(const ShowOptions& options, Config config, PanelLink& panel);

// Draws the first frame of the page the options name into a PNG file; needs no panel and no
// library.
ShowEnd PreviewShow(const ShowOptions& options, const std::filesystem::path& out);

}  // namespace show
