/*
 * Holds the two built-in dashboards as configuration text and prepares either one for printing.
 * Each layout is a single constant, joined at compile time from raw literals with the CPU
 * temperature names spliced between them. DefaultDashboard picks one by direction and returns a
 * view of it; PrintedDefault copies that text and rewrites its direction line. The edit relies on
 * the layouts' form: a comment as first line, and a direction key, if present, at the start of its
 * own line.
 */
#include "show/builtin_configs.h"

namespace show {

namespace {

// The CPU's temperature under the names its usual drivers give it; the system disk is the root
// mount on Linux and drive C: on Windows.
#define KLAV_CPU_TEMP                                                                  \
  "temp.coretemp.Package id 0|temp.k10temp.Tctl|temp.k10temp.Tdie|temp.zenpower.Tdie|" \
  "temp.cpu_thermal.temp1|temp.acpitz.temp1"

// Below the clock and date, widgets keep a 12-pixel margin: x 12 plus width 216 ends at 228 of
// 240. A label and its reading share one y, the reading right-aligned. With no direction key here,
// PrintedDefault has nothing to erase in this layout.
constexpr std::string_view kPortrait = R"(# klavctl show: the default dashboard, upright (240x320).
interval = 1.0

[[page]]
kind = "dashboard"
background = "#0B1220"
widget = [
  { type = "text", x = 0, y = 2, width = 240, text = "{time:%H:%M}", size = 58, align = "center" },
  { type = "text", x = 0, y = 72, width = 240, text = "{time:%A %e %B}", size = 16, align = "center", color = "#8FA3B8" },
  { type = "text", x = 12, y = 100, text = "CPU {cpu.percent:.0f}%", size = 16, color = "#4FC3F7" },
  { type = "text", x = 12, y = 100, width = 216, text = "{)" KLAV_CPU_TEMP
                                       R"(:.0f}°C", size = 16, align = "right", color = "#FFB74D" },
  { type = "graph", x = 12, y = 124, width = 216, height = 44, value = "cpu.percent", history = 60, color = "#4FC3F7", fill = "#16324A" },
  { type = "text", x = 12, y = 178, text = "Memory", size = 14, color = "#B0BEC5" },
  { type = "text", x = 12, y = 178, width = 216, text = "{mem.used:bytes} / {mem.total:bytes}", size = 14, align = "right" },
  { type = "bar", x = 12, y = 198, width = 216, height = 8, value = "mem.percent", color = "#66BB6A", track = "#263238", thresholds = [ { above = 80, color = "#FFA726" }, { above = 95, color = "#EF5350" } ] },
  { type = "text", x = 12, y = 214, text = "Disk", size = 14, color = "#B0BEC5" },
  { type = "text", x = 12, y = 214, width = 216, text = "{fs./.used|fs.C:.used:bytes} / {fs./.total|fs.C:.total:bytes}", size = 14, align = "right" },
  { type = "bar", x = 12, y = 234, width = 216, height = 8, value = "fs./.percent|fs.C:.percent", color = "#66BB6A", track = "#263238", thresholds = [ { above = 80, color = "#FFA726" }, { above = 95, color = "#EF5350" } ] },
  { type = "text", x = 12, y = 252, text = "↓ {net.all.rx:bytes}/s", size = 14, color = "#81C784" },
  { type = "text", x = 12, y = 252, width = 216, text = "↑ {net.all.tx:bytes}/s", size = 14, align = "right", color = "#E57373" },
  { type = "bar", x = 12, y = 278, width = 216, height = 1, value = 0, track = "#263238" },
  { type = "text", x = 12, y = 288, width = 120, text = "{host.name}", size = 13, color = "#8FA3B8" },
  { type = "text", x = 132, y = 288, width = 96, text = "up {uptime:duration}", size = 13, align = "right", color = "#8FA3B8" },
]
)";

// Below the clock the widgets form two columns, x 12 to 152 and 170 to 308. The text says
// direction 90 even when it is chosen for 270; only PrintedDefault replaces the number.
constexpr std::string_view kLandscape =
    R"(# klavctl show: the default dashboard, sideways (320x240).
direction = 90
interval = 1.0

[[page]]
kind = "dashboard"
background = "#0B1220"
widget = [
  { type = "text", x = 12, y = 0, text = "{time:%H:%M}", size = 54 },
  { type = "text", x = 170, y = 14, width = 138, text = "{time:%a %e %b}", size = 16, align = "right", color = "#8FA3B8" },
  { type = "text", x = 170, y = 40, width = 138, text = "{host.name}", size = 13, align = "right", color = "#8FA3B8" },
  { type = "text", x = 12, y = 76, text = "CPU {cpu.percent:.0f}%", size = 16, color = "#4FC3F7" },
  { type = "text", x = 12, y = 76, width = 140, text = "{)" KLAV_CPU_TEMP
    R"(:.0f}°C", size = 16, align = "right", color = "#FFB74D" },
  { type = "graph", x = 12, y = 100, width = 140, height = 84, value = "cpu.percent", history = 60, color = "#4FC3F7", fill = "#16324A" },
  { type = "text", x = 170, y = 76, text = "Memory", size = 13, color = "#B0BEC5" },
  { type = "text", x = 170, y = 76, width = 138, text = "{mem.percent:.0f}%", size = 13, align = "right" },
  { type = "bar", x = 170, y = 96, width = 138, height = 8, value = "mem.percent", color = "#66BB6A", track = "#263238", thresholds = [ { above = 80, color = "#FFA726" }, { above = 95, color = "#EF5350" } ] },
  { type = "text", x = 170, y = 112, text = "Disk", size = 13, color = "#B0BEC5" },
  { type = "text", x = 170, y = 112, width = 138, text = "{fs./.percent|fs.C:.percent:.0f}%", size = 13, align = "right" },
  { type = "bar", x = 170, y = 132, width = 138, height = 8, value = "fs./.percent|fs.C:.percent", color = "#66BB6A", track = "#263238", thresholds = [ { above = 80, color = "#FFA726" }, { above = 95, color = "#EF5350" } ] },
  { type = "text", x = 170, y = 150, text = "↓ {net.all.rx:bytes}/s", size = 13, color = "#81C784" },
  { type = "text", x = 170, y = 168, text = "↑ {net.all.tx:bytes}/s", size = 13, color = "#E57373" },
  { type = "bar", x = 12, y = 200, width = 296, height = 1, value = 0, track = "#263238" },
  { type = "text", x = 12, y = 210, text = "up {uptime:duration}", size = 13, color = "#8FA3B8" },
  { type = "text", x = 160, y = 210, width = 148, text = "load {load.1:.2f}  {load.5:.2f}", size = 13, align = "right", color = "#8FA3B8" },
]
)";

#undef KLAV_CPU_TEMP

}  // namespace

std::string_view DefaultDashboard(int direction) {
  // Other values, 45 for example, get the portrait layout without an error. Both constants last as
  // long as the program, so the returned view stays valid.
  return direction == 90 || direction == 270 ? kLandscape : kPortrait;
}

std::string PrintedDefault(int direction) {
  std::string text(DefaultDashboard(direction));
  // The leading newline ties the match to the start of a line, so the same words further along a
  // line are passed over.
  const std::string key = "\ndirection = ";
  std::size_t at = text.find(key);
  // Starting at at + 1 keeps the newline before the key, and the count includes the one after it:
  // 14 characters of "direction = 90" plus 1, so no blank line is left.
  if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
  // After the first line, which says which layout it is.
  text.insert(text.find('\n') + 1, "direction = " + std::to_string(direction) + "\n");
  // For 270 the text now opens with the comment, then direction = 270, then interval. The key must
  // stand above [[page]], since in TOML a key below a table header belongs to that table.
  return text;
}

}  // namespace show
