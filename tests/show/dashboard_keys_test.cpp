// The dashboard's newer keys on the pixels they draw: graphs that scale themselves, widgets
// repeated for every matching value, thresholds on texts and graphs, arithmetic, and the rect
// and line shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "show/config_file.h"
#include "show/dashboard.h"
#include "show/graph_scale.h"

namespace show {
namespace {

constexpr media::Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255};

bool Same(media::Rgb a, media::Rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

struct Drawn {
  media::Picture picture;
  media::Rgb At(int x, int y) const {
    const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  int Count(int x0, int y0, int x1, int y1, media::Rgb colour) const {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += Same(At(x, y), colour);
    return count;
  }
};

// The first page drawn at 240x320 over `values`, each graph having seen `series`.
Drawn Draw(const std::string& toml, const Values& values = {},
           const std::vector<double>& series = {}) {
  Config config;
  std::string error = ParseConfig(toml, {}, config);
  EXPECT_EQ(error, "") << toml;
  if (!error.empty()) return {};
  GraphHistory history;
  for (std::size_t w = 0; w < config.pages[0].widgets.size(); ++w)
    for (double v : series)
      history.Record(0, w, v, static_cast<std::size_t>(config.pages[0].widgets[w].history));
  DashboardPainter painter;
  std::string problem;
  Drawn drawn{painter.Paint(config.pages[0], 0, values, history, 240, 320, problem)};
  EXPECT_EQ(problem, "");
  return drawn;
}

std::string Page(const std::string& widgets) {
  return "[[page]]\nwidget = [\n" + widgets + "\n]\n";
}

TEST(ShowDashboardKeys, AnAutomaticScaleIsTheNext125StepOfTheWindow) {
  struct Case {
    std::vector<std::optional<double>> points;
    bool autoMin;
    double min, max;
  } cases[] = {
      {{3.0, 7.0}, false, 0, 10},
      {{0.3}, false, 0, 0.5},
      {{130.0, std::nullopt}, false, 0, 200},
      {{1e6}, false, 0, 1e6},
      {{4.6e6, 10.0}, false, 0, 5e6},
      {{-37.0, 12.0}, true, -50, 20},
      {{37.0, 41.0}, true, 20, 50},
      {{}, true, 0, 1},
      {{0.0, 0.0}, false, 0, 1},
  };
  for (const Case& c : cases) {
    GraphScale scale = ScaleOf(c.points, c.autoMin, 0, true, 100);
    EXPECT_EQ(scale.min, c.min);
    EXPECT_EQ(scale.max, c.max);
  }
  // A fixed end stays; the automatic one keeps clear of it.
  GraphScale fixed = ScaleOf(std::vector<std::optional<double>>{250.0}, true, 0, false, 100);
  EXPECT_EQ(fixed.max, 100);
  EXPECT_LT(fixed.min, 100);
}

TEST(ShowDashboardKeys, AnAutoScaledGraphFillsItsHeightAndLabelsItsScale) {
  // A rising series to 4.6 million: the scale is 5 million, so the newest point is near the
  // top; a fixed max of 100 would pin every point but the first to the top.
  const std::vector<double> rising = {0, 1.15e6, 2.3e6, 3.45e6, 4.6e6};
  const std::string graph =
      "{ type = \"graph\", x = 0, y = 0, width = 101, height = 101, value = \"v\", history = 5, "
      "color = \"#FFFFFF\", max = \"auto\", scale_label = \"{max}\", thresholds = [ { above = "
      "4e6, color = \"#FF0000\" } ] }";
  Drawn d = Draw(Page(graph), {}, rising);
  // The newest point at 92% of the height: the right column's ink, from the top.
  int top = 0;
  while (top < 101 && d.Count(100, top, 101, top + 1, kBlack) == 1) ++top;
  EXPECT_GE(top, 6);
  EXPECT_LE(top, 10);
  // The newest value is past the threshold: the line is red.
  EXPECT_TRUE(Same(d.At(100, top + 1), kRed));
  // The label is the scale's step, drawn as a text of that size would be.
  Drawn label = Draw(Page(
      "{ type = \"text\", x = 2, y = 2, text = \"5000000\", size = 11, color = \"#FFFFFF\" }"));
  Drawn plain = Draw(Page("{ type = \"graph\", x = 0, y = 0, width = 101, height = 101, value = "
                          "\"v\", history = 5, color = \"#FFFFFF\", max = \"auto\" }"),
                     {}, rising);
  int differ = 0, ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 60; ++x) {
      differ += !Same(d.At(x, y), label.At(x, y)) && !Same(label.At(x, y), kBlack);
      ink += !Same(label.At(x, y), kBlack);
    }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(plain.Count(0, 0, 60, 16, kBlack), 60 * 16);
}

TEST(ShowDashboardKeys, EachDrawsACellForEveryMatchInNameOrder) {
  // Sixteen cores: cpu.N.percent = N + 1, in a grid of 8 columns, each cell 16x10, 2 apart.
  Values values = {{"cpu.percent", {50.0, "%"}}};
  for (int n = 0; n < 16; ++n) values["cpu." + std::to_string(n) + ".percent"] = {n + 1.0, "%"};
  Drawn d = Draw(Page("{ type = \"bar\", x = 4, y = 4, width = 142, height = 22, each = "
                      "\"cpu.*.percent\", columns = 8, max = 16, color = \"#FF0000\", track = "
                      "\"#0000FF\" }"),
                 values);
  for (int k = 0; k < 16; ++k) {
    const int x = 4 + (k % 8) * 18, y = 4 + (k / 8) * 12;
    // Cell k shows cpu.k (numbers in name order as numbers): k + 1 of its 16 columns.
    EXPECT_EQ(d.Count(x, y, x + 16, y + 10, kRed), (k + 1) * 10) << k;
    EXPECT_EQ(d.Count(x, y, x + 16, y + 10, kBlue), (15 - k) * 10) << k;
    EXPECT_TRUE(Same(d.At(x + 16, y + 5), kBlack)) << "the gap after cell " << k;
  }
  EXPECT_EQ(d.Count(0, 26, 240, 320, kBlack), 240 * 294);
  // A text repeated shows the matched part and value; one match fills the whole box.
  Drawn one = Draw(Page("{ type = \"text\", x = 0, y = 0, width = 100, height = 20, each = "
                        "\"fan.*.rpm\", text = \"{*}: {.:d}\" }"),
                   {{"fan.a.rpm", {900.0, "RPM"}}});
  Drawn same =
      Draw(Page("{ type = \"text\", x = 0, y = 0, width = 100, height = 20, text = "
                "\"a: 900\" }"));
  EXPECT_EQ(one.picture.rgb, same.picture.rgb);
}

TEST(ShowDashboardKeys, TextTakesItsThresholdsColourAndComputes) {
  const std::string text =
      "{ type = \"text\", x = 0, y = 0, text = \"{temp.cpu * 9 / 5 + 32:.0f}F\", size = 30, "
      "value = \"temp.cpu\", color = \"#0000FF\", thresholds = [ { above = 80, color = "
      "\"#FF0000\" } ] }";
  Drawn cool = Draw(Page(text), {{"temp.cpu", {40.0, "°C"}}});
  Drawn hot = Draw(Page(text), {{"temp.cpu", {85.0, "°C"}}});
  EXPECT_GT(cool.Count(0, 0, 120, 40, kBlue), 20);
  EXPECT_EQ(cool.Count(0, 0, 120, 40, kRed), 0);
  EXPECT_GT(hot.Count(0, 0, 120, 40, kRed), 20);
  EXPECT_EQ(hot.Count(0, 0, 120, 40, kBlue), 0);
  // 40 °C is written as 104 F.
  Drawn written = Draw(
      Page("{ type = \"text\", x = 0, y = 0, text = \"104F\", size = 30, color = \"#0000FF\" }"));
  EXPECT_EQ(cool.picture.rgb, written.picture.rgb);
}

TEST(ShowDashboardKeys, RectAndLineDrawWhereTheySay) {
  Drawn d = Draw(Page(
      "{ type = \"rect\", x = 10, y = 10, width = 40, height = 30, radius = 8, border = 2, "
      "border_color = \"#0000FF\", color = \"#FF0000\" },\n"
      "{ type = \"line\", x = 100, y = 50, x2 = 200, y2 = 50, width = 3, color = \"#FF0000\" }"));
  // The round corners stay background; the border runs along the edges; the inside is filled.
  for (auto [x, y] : {std::pair{10, 10}, {49, 10}, {10, 39}, {49, 39}})
    EXPECT_TRUE(Same(d.At(x, y), kBlack)) << x << "," << y;
  EXPECT_TRUE(Same(d.At(30, 10), kBlue));
  EXPECT_TRUE(Same(d.At(10, 25), kBlue));
  EXPECT_TRUE(Same(d.At(30, 25), kRed));
  // Nothing outside the box.
  EXPECT_EQ(d.Count(0, 0, 60, 10, kBlack) + d.Count(0, 40, 60, 41, kBlack), 60 * 11);
  // Three rows of the line's width, solid between its ends, nothing past them.
  EXPECT_EQ(d.Count(101, 49, 200, 52, kRed), 99 * 3);
  EXPECT_TRUE(Same(d.At(150, 47), kBlack));
  EXPECT_TRUE(Same(d.At(150, 53), kBlack));
  EXPECT_TRUE(Same(d.At(203, 50), kBlack));
}

}  // namespace
}  // namespace show
