// What show says of a configuration without stopping, and what it lists: the names it reads,
// the nearest names to a slip, the names no frame gave, widgets outside the picture; and the
// built-in dashboard printed as a configuration, which draws the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/builtin_configs.h"
#include "show/config_checks.h"
#include "show/config_file.h"
#include "show/config_names.h"
#include "show/dashboard.h"
#include "show/nearest_names.h"

namespace show {
namespace {

// Parses TOML held in the tests and checks what can be said of the result without a panel: which
// value names it reads, which of them the frames lack, and which widgets miss the picture. Read is
// the common entry; it reports a parse error as a test failure but still returns the Config, so
// later checks run on whatever was read. The last test takes a configuration all the way to
// pixels, through GraphHistory and DashboardPainter.
Config Read(const std::string& toml, const std::string& file = "show.toml") {
  Config config;
  EXPECT_EQ(ParseConfig(toml, file, config), "") << toml;
  return config;
}

TEST(ShowChecks, NearestNamesAreTheClosestSlips) {
  const std::vector<std::string> names = {"mem.percent", "mem.used", "swap.percent", "cpu.percent",
                                          "mem.total"};
  EXPECT_EQ(nearestNames("mem.prcent", names), std::vector<std::string>{"mem.percent"});
  EXPECT_EQ(nearestNames("mem.usd", names), std::vector<std::string>{"mem.used"});
  // Two names are equally near, three letters away, and come in name order although the list has
  // mem.percent first. swap.percent is four edits away and is left out.
  EXPECT_EQ(nearestNames("xyz.percent", names),
            (std::vector<std::string>{"cpu.percent", "mem.percent"}));
  EXPECT_TRUE(nearestNames("load.15", names).empty());
  EXPECT_TRUE(nearestNames("", names).empty());
  EXPECT_TRUE(nearestNames("mem.used", {}).empty());
}

TEST(ShowChecks, TheNamesAConfigurationReadsAreListed) {
  Config config = Read(R"([[page]]
widget = [
  { type = "text", text = "{time:%H} {a|b} {temp.cpu * 9 / 5 + 32:.0f} {{c}}" },
  { type = "bar", width = 9, height = 9, value = "fs./.free / fs./.total" },
  { type = "bar", width = 9, height = 9, each = "cpu.*.percent" },
  { type = "text", width = 9, height = 9, each = "fan.*.rpm", text = "{*} {.} {fan.*.min}" },
  { type = "gauge", width = 9, height = 9, value = 3 },
]
)");
  // The list is sorted. Formats and numbers are dropped, {{c}} is an escaped brace rather than a
  // name, and {*} and {.} add nothing beyond their each pattern. A slash inside fs./.free belongs
  // to the name; the one between spaces divides.
  EXPECT_EQ(ValueNamesOf(config),
            (std::vector<std::string>{"a", "b", "cpu.*.percent", "fan.*.min", "fan.*.rpm",
                                      "fs./.free", "fs./.total", "temp.cpu", "time"}));
}

TEST(ShowChecks, ANameNoFrameGaveIsSaidOnceAfterTwoFrames) {
  Config config = Read(R"([[page]]
widget = [
  { type = "text", text = "{mem.prcent} {late} {a|b|c} {exec.greeting} {exec.other}" },
  { type = "bar", width = 9, height = 9, each = "cpu.*.prcent" },
]
[[exec]]
name = "greeting"
command = ["true"]
)");
  MissingNames missing(config);
  const Values first = {{"mem.percent", {1.0, "%"}}, {"cpu.0.percent", {1.0, "%"}}};
  Values second = first;
  // Present with an empty value is enough: late is not reported, though it had no entry in the
  // first frame.
  second["late"] = {{}, ""};
  EXPECT_TRUE(missing.Observe(first).empty());
  // Alternatives such as a|b|c make one sentence, not three. exec.greeting is left out because an
  // exec of that name is configured, while exec.other has none.
  EXPECT_EQ(missing.Observe(second),
            (std::vector<std::string>{"no value mem.prcent; did you mean mem.percent?",
                                      "no value a, b or c", "no value exec.other",
                                      "no value matches cpu.*.prcent"}));
  EXPECT_TRUE(missing.Observe(first).empty());
}

TEST(ShowChecks, AWidgetWhollyOutsideThePictureIsSaid) {
  Config config = Read(R"([[page]]
widget = [
  { type = "bar", x = 300, y = 10, width = 10, height = 10, value = 1 },
  { type = "bar", x = 230, y = 10, width = 20, height = 10, value = 1 },
  { type = "text", x = 250, y = 0, text = "x" },
  { type = "text", x = 250, y = 0, text = "x", align = "right" },
  { type = "line", x = -5, y = 400, x2 = 100, y2 = 330 },
]
)");
  EXPECT_EQ(WidgetsOutside(config, 240, 320, 0),
            (std::vector<std::string>{
                "a bar widget (line 3) lies wholly outside the 240x320 picture at 0 degrees",
                "a text widget (line 5) lies wholly outside the 240x320 picture at 0 degrees",
                "a line widget (line 7) lies wholly outside the 240x320 picture at 0 degrees"}));
  // Sideways the first bar is inside, the line still below.
  EXPECT_EQ(WidgetsOutside(config, 320, 240, 90).size(), 1u);
}

TEST(ShowChecks, ThePrintedDefaultDrawsTheBuiltInDashboardsPixels) {
  // The time is fixed, so a clock draws the same in both runs.
  const Values values = {{"time", {1.8e9, "s"}},
                         {"cpu.percent", {37.0, "%"}},
                         {"mem.used", {3e9, "B"}},
                         {"mem.total", {8e9, "B"}},
                         {"mem.percent", {37.5, "%"}},
                         {"fs./.percent", {81.0, "%"}},
                         {"net.all.rx", {1234.0, "B/s"}},
                         {"host.name", {"box", ""}},
                         {"temp.k10temp.Tctl", {55.0, "°C"}}};
  for (int direction : {0, 90, 180, 270}) {
    SCOPED_TRACE(direction);
    Config builtin = Read(std::string(DefaultDashboard(direction)), "");
    // The built-in text is given its direction by hand, whereas the printed one must carry it as a
    // key.
    builtin.direction = direction;
    Config printed = Read(PrintedDefault(direction));
    EXPECT_EQ(printed.direction, direction);
    const int width = DefaultWidth(direction), height = DefaultHeight(direction);
    std::vector<std::vector<std::uint8_t>> drawn;
    for (const Config* config : {&builtin, &printed}) {
      // Each configuration gets its own history and painter, so nothing kept from the first
      // drawing can reach the second.
      GraphHistory history;
      // Samples are filed by page and widget index, so both configurations' graphs see the same
      // series.
      for (std::size_t w = 0; w < config->pages[0].widgets.size(); ++w)
        for (double v : {10.0, 60.0, 35.0})
          history.Record(0, w, v, static_cast<std::size_t>(config->pages[0].widgets[w].history));
      DashboardPainter painter;
      std::string problem;
      drawn.push_back(
          painter.Paint(config->pages[0], 0, values, history, width, height, problem).rgb);
    }
    EXPECT_EQ(drawn[0], drawn[1]);
  }
}

}  // namespace
}  // namespace show
