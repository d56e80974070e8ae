#include "show/builtin_configs.h"

namespace show {

namespace {

// The system disk is the root mount on Linux and drive C: on Windows. Each layout has a CPU
// graph, made shorter for a GPU row where the machine has a graphics card.
constexpr std::string_view kPortraitTop =
    R"(# klavctl show: the default dashboard, upright (240x320).
interval = 1.0

[[page]]
kind = "dashboard"
background = "#0B1220"
widget = [
  { type = "text", x = 0, y = 2, width = 240, text = "{time:%H:%M}", size = 58, align = "center" },
  { type = "text", x = 0, y = 72, width = 240, text = "{time:%A %e %B}", size = 16, align = "center", color = "#8FA3B8" },
  { type = "text", x = 12, y = 100, text = "CPU {cpu.percent:.0f}%", size = 16, color = "#4FC3F7" },
  { type = "text", x = 12, y = 100, width = 216, text = "{temp.cpu:.0f}°C", size = 16, align = "right", color = "#FFB74D" },
)";
constexpr std::string_view kPortraitGraph = R"(
  { type = "graph", x = 12, y = 124, width = 216, height = 44, value = "cpu.percent", history = 60, color = "#4FC3F7", fill = "#16324A" },
)";
constexpr std::string_view kPortraitGpu = R"(
  { type = "graph", x = 12, y = 124, width = 216, height = 26, value = "cpu.percent", history = 60, color = "#4FC3F7", fill = "#16324A" },
  { type = "text", x = 12, y = 156, text = "GPU {gpu.0.percent:.0f}%  {gpu.0.temp:.0f}°C", size = 14, color = "#BA68C8" },
  { type = "text", x = 12, y = 156, width = 216, text = "{gpu.0.mem.used:bytes} / {gpu.0.mem.total:bytes}", size = 14, align = "right" },
)";
constexpr std::string_view kPortraitBottom = R"(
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

constexpr std::string_view kLandscapeTop =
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
  { type = "text", x = 12, y = 76, width = 140, text = "{temp.cpu:.0f}°C", size = 16, align = "right", color = "#FFB74D" },
)";
constexpr std::string_view kLandscapeGraph = R"(
  { type = "graph", x = 12, y = 100, width = 140, height = 84, value = "cpu.percent", history = 60, color = "#4FC3F7", fill = "#16324A" },
)";
constexpr std::string_view kLandscapeGpu = R"(
  { type = "graph", x = 12, y = 100, width = 140, height = 50, value = "cpu.percent", history = 60, color = "#4FC3F7", fill = "#16324A" },
  { type = "text", x = 12, y = 156, text = "GPU {gpu.0.percent:.0f}%", size = 13, color = "#BA68C8" },
  { type = "text", x = 12, y = 156, width = 140, text = "{gpu.0.temp:.0f}°C", size = 13, align = "right", color = "#BA68C8" },
  { type = "text", x = 12, y = 174, width = 140, text = "{gpu.0.mem.used:bytes} / {gpu.0.mem.total:bytes}", size = 12, align = "right" },
)";
constexpr std::string_view kLandscapeBottom = R"(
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

constexpr std::string_view kExample = R"(# klavctl show: an example configuration. Run it with
#   klavctl show THIS.toml              (on the panel, until stopped)
#   klavctl show THIS.toml --preview out.png   (one frame into a file, no panel needed)
# Every key is shown; the values are the defaults unless said otherwise.

direction = 0        # 0, 90, 180 or 270: 0 and 180 draw 240x320, 90 and 270 draw 320x240
interval = 1.0       # seconds from one frame to the next (0.05 to 3600)
on_exit = "keep"     # at the end: "keep" the last picture on the glass, or "builtin" to give
                     # the panel back to its built-in pictures

# Pages follow each other, each for its seconds (default 10), round and round.
[[page]]
kind = "dashboard"   # dashboard, picture, slideshow or clip
seconds = 20
background = "#101820"   # a colour: black, white, gray, red, green, blue, yellow, cyan,
                         # magenta or "#RRGGBB"
# background_image = "wallpaper.png"   # a picture under the widgets (relative paths start
                                       # at this file's folder)

# A text: a template of values in braces. After a colon: .Nf (N decimals), d, bytes,
# duration, or a time format with %H %M %S %Y %m %d %a %b ... ; "{a|b}" shows the first value
# the system gives; a value it cannot give shows as an em dash.
[[page.widget]]
type = "text"
x = 0                # pixels from the picture's left edge
y = 8                # pixels from its top edge
width = 240          # with a width the text is aligned in it; without, around x
height = 60          # optional: the box the text is clipped to and aligned in
text = "{time:%H:%M}"
size = 48            # pixels to the em
color = "white"
align = "center"     # left, center or right
valign = "middle"    # top, middle or bottom (with a height)

[[page.widget]]
type = "text"
x = 12
y = 80
text = "CPU {cpu.percent:.0f}%   load {load.1:.2f}"
size = 16
color = "#4FC3F7"

# A bar fills from its left edge: the value between min and max.
[[page.widget]]
type = "bar"
x = 12
y = 104
width = 216
height = 12
value = "cpu.percent"    # a value's name, or a fixed number
min = 0
max = 100
color = "#66BB6A"
track = "#263238"        # the part not filled
thresholds = [ { above = 70, color = "#FFA726" }, { above = 90, color = "#EF5350" } ]

# A gauge: a ring from start over sweep degrees (clockwise from twelve o'clock).
[[page.widget]]
type = "gauge"
x = 12
y = 130
width = 100
height = 100
value = "mem.percent"
min = 0
max = 100
color = "#BA68C8"
track = "#263238"
thickness = 14
start = 225
sweep = 270
thresholds = [ { above = 90, color = "#EF5350" } ]

[[page.widget]]
type = "text"
x = 12
y = 130
width = 100
height = 100
text = "{mem.percent:.0f}%"
size = 20
align = "center"
valign = "middle"

# A graph: the value's history over the last `history` frames (default: one a pixel).
[[page.widget]]
type = "graph"
x = 124
y = 130
width = 104
height = 100
value = "cpu.percent"
min = 0
max = 100
history = 60
color = "#4FC3F7"
fill = "#16324A"         # the area under the line (none when left out)

[[page.widget]]
type = "text"
x = 12
y = 250
text = "{exec.greeting}"
size = 14

# An image: a picture file fitted into its box as "klavctl upload" fits it (cover, contain or
# stretch). resample = "srgb" keeps small text in a screenshot as dark as it was drawn;
# "linear" keeps the brightness of large areas.
# [[page.widget]]
# type = "image"
# x = 140
# y = 250
# width = 88
# height = 60
# path = "logo.png"
# fit = "contain"
# resample = "srgb"

# One picture for the page's seconds.
# [[page]]
# kind = "picture"
# seconds = 10
# path = "photo.jpg"
# fit = "cover"
# background = "black"

# The pictures of a folder, each for picture_seconds, by name or in a random order; the page
# lasts as long as its pictures unless seconds says otherwise.
# [[page]]
# kind = "slideshow"
# path = "pictures"
# order = "name"
# picture_seconds = 5

# A clip, converted and uploaded once as "klavctl upload" does (needs ffmpeg), left playing for
# the page's seconds.
# [[page]]
# kind = "clip"
# path = "loop.mp4"
# seconds = 30
# fps = 30

# A program's first line of output is the value exec.NAME: run without a shell, every
# interval seconds, stopped after timeout seconds (at most 10). A number when the whole line
# is one.
[[exec]]
name = "greeting"
command = ["echo", "hello from exec"]
interval = 60
timeout = 2
)";

}  // namespace

std::string DefaultDashboard(int direction, bool gpu) {
  const bool sideways = direction == 90 || direction == 270;
  std::string text(sideways ? kLandscapeTop : kPortraitTop);
  text +=
      sideways ? (gpu ? kLandscapeGpu : kLandscapeGraph) : (gpu ? kPortraitGpu : kPortraitGraph);
  text += sideways ? kLandscapeBottom : kPortraitBottom;
  return text;
}

std::string_view ExampleConfig() {
  return kExample;
}

}  // namespace show
