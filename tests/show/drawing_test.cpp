// Widgets drawn on a dashboard, checked on the pixels of the picture the panel would get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "show/config_file.h"
#include "show/dashboard.h"
#include "show/picture_cache.h"

namespace show {
namespace {

constexpr media::Rgb kBlack{0, 0, 0};

struct Drawn {
  media::Picture picture;
  media::Rgb At(int x, int y) const {
    const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool Same(media::Rgb a, media::Rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The first page of a configuration drawn at 240x320 over `values`.
Drawn Draw(const std::string& toml, const Values& values = {}) {
  Config config;
  std::string error = ParseConfig(toml, {}, config);
  EXPECT_EQ(error, "");
  if (!error.empty()) return {};
  DashboardPainter painter;
  GraphHistory history;
  for (std::size_t w = 0; w < config.pages[0].widgets.size(); ++w)
    if (config.pages[0].widgets[w].type == WidgetType::Graph)
      for (double v : {0.0, 25.0, 50.0, 75.0, 100.0})
        history.Record(0, w, v, static_cast<std::size_t>(config.pages[0].widgets[w].history));
  std::string problem;
  Drawn drawn{painter.Paint(config.pages[0], 0, values, history, 240, 320, problem)};
  EXPECT_EQ(problem, "");
  return drawn;
}

// Columns of row y, from x0 to x1, that are exactly `colour`.
int CountRow(const Drawn& d, int y, int x0, int x1, media::Rgb colour) {
  int count = 0;
  for (int x = x0; x < x1; ++x) count += Same(d.At(x, y), colour);
  return count;
}

TEST(ShowDrawing, BarFillsItsShareFromTheLeftEdge) {
  // The share of the box filled, for values at and between the ends, out of range, with a
  // fractional edge (a pixel partly covered between the two colours).
  struct Case {
    double value;
    int full;
  } cases[] = {{25, 25}, {0, 0}, {100, 100}, {-5, 0}, {250, 100}, {50.5, 50}};
  for (const Case& c : cases) {
    Drawn d = Draw(
        "[[page]]\nwidget = [ { type = \"bar\", x = 20, y = 10, width = 100, height = 10, value "
        "= " +
        std::to_string(c.value) + ", color = \"#FF0000\", track = \"#0000FF\" } ]\n");
    SCOPED_TRACE(c.value);
    for (int y : {10, 19}) {
      EXPECT_EQ(CountRow(d, y, 20, 120, {255, 0, 0}), c.full);
      EXPECT_TRUE(Same(d.At(20 + c.full + 1 < 120 ? 20 + c.full + 1 : 119, y),
                       c.full == 100 ? media::Rgb{255, 0, 0} : media::Rgb{0, 0, 255}));
    }
    // Nothing outside the box.
    EXPECT_TRUE(Same(d.At(19, 15), kBlack));
    EXPECT_TRUE(Same(d.At(120, 15), kBlack));
    EXPECT_TRUE(Same(d.At(50, 9), kBlack));
    EXPECT_TRUE(Same(d.At(50, 20), kBlack));
  }
  // The half-covered column mixes the colours.
  Drawn half = Draw(
      "[[page]]\nwidget = [ { type = \"bar\", x = 0, y = 0, width = 100, height = 4, value = 50.5, "
      "color = \"#FF0000\", track = \"#0000FF\" } ]\n");
  EXPECT_TRUE(Same(half.At(50, 1), {127, 0, 128}));
}

TEST(ShowDrawing, ThresholdsChangeTheColourFromTheirValueOn) {
  const std::string widget =
      "[[page]]\nwidget = [ { type = \"bar\", x = 0, y = 0, width = 100, height = 4, value = "
      "\"v\", color = \"#00FF00\", thresholds = [ { above = 90, color = \"#FF0000\" }, { above "
      "= 70, color = \"#FFFF00\" } ] } ]\n";
  struct Case {
    double value;
    media::Rgb colour;
  } cases[] = {{69.9, {0, 255, 0}}, {70, {255, 255, 0}}, {89, {255, 255, 0}}, {90, {255, 0, 0}}};
  for (const Case& c : cases) {
    Drawn d = Draw(widget, {{"v", {c.value, "%"}}});
    EXPECT_TRUE(Same(d.At(1, 1), c.colour)) << c.value;
  }
}

TEST(ShowDrawing, AValueTheSystemCannotGiveShowsADashNotAZero) {
  Drawn d = Draw(
      "[[page]]\nwidget = [ { type = \"bar\", x = 0, y = 0, width = 100, height = 30, value = "
      "\"cpu.percent\", color = \"#FF0000\", track = \"#0000FF\" } ]\n",
      {{"cpu.percent", {{}, "%"}}});
  // No fill at the left edge; the dash's ink in the middle of the box.
  EXPECT_TRUE(Same(d.At(2, 15), {0, 0, 255}));
  int ink = 0;
  for (int y = 0; y < 30; ++y) ink += CountRow(d, y, 30, 70, {0, 0, 255}) < 40;
  EXPECT_GT(ink, 0);
}

TEST(ShowDrawing, TextInkStaysInItsBoxInItsColour) {
  const media::Rgb background{16, 32, 48};
  for (const char* align : {"left", "center", "right"}) {
    Drawn d = Draw(std::string("[[page]]\nbackground = \"#102030\"\nwidget = [ { type = \"text\", "
                               "x = 40, y = 100, width = 160, height = 40, text = \"MMMM\", size = "
                               "24, color = \"#FFFF00\", align = \"") +
                   align + "\" } ]\n");
    SCOPED_TRACE(align);
    int inkLeft = 0, inkRight = 0, full = 0, outside = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) {
        media::Rgb c = d.At(x, y);
        bool inBox = x >= 40 && x < 200 && y >= 100 && y < 140;
        if (!inBox) {
          outside += !Same(c, background);
          continue;
        }
        if (Same(c, background)) continue;
        // Every pixel of ink lies between the background and the text's colour.
        EXPECT_GE(c.r, background.r);
        EXPECT_LE(c.b, background.b);
        full += Same(c, {255, 255, 0});
        (x < 120 ? inkLeft : inkRight) += 1;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(full, 50);
    if (std::string(align) == "left") {
      EXPECT_GT(inkLeft, 2 * inkRight);
    } else if (std::string(align) == "right") {
      EXPECT_GT(inkRight, 2 * inkLeft);
    } else {
      EXPECT_NEAR(inkLeft, inkRight, (inkLeft + inkRight) / 10);
    }
  }
}

TEST(ShowDrawing, EveryFaceDrawsItsOwnPixels) {
  // The carried faces through their rasteriser, and a font file through FreeType.
  std::vector<std::string> fonts;
  for (std::string_view face : CarriedFaceNames()) fonts.emplace_back(face);
  fonts.push_back(KLAV_FONT_DIR "/DejaVuSansMono-Oblique.ttf");
  std::vector<Drawn> drawn;
  for (const std::string& font : fonts) {
    SCOPED_TRACE(font);
    drawn.push_back(
        Draw("[[page]]\nwidget = [ { type = \"text\", x = 20, y = 100, width = 200, "
             "height = 40, text = \"Ag 0.75 W\", size = 24, font = \"" +
             font + "\" } ]\n"));
    int ink = 0, outside = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) {
        bool inBox = x >= 20 && x < 220 && y >= 100 && y < 140;
        (inBox ? ink : outside) += !Same(drawn.back().At(x, y), kBlack);
      }
    EXPECT_GT(ink, 300);
    EXPECT_EQ(outside, 0);
  }
  for (std::size_t a = 0; a < drawn.size(); ++a)
    for (std::size_t b = a + 1; b < drawn.size(); ++b)
      EXPECT_NE(drawn[a].picture.rgb, drawn[b].picture.rgb) << fonts[a] << " and " << fonts[b];
  // The monospaced faces keep figures from jumping: every glyph has the same advance.
  for (std::string_view face : {"mono", "mono-bold"}) {
    Font font(OpenCarriedFace(face));
    EXPECT_EQ(font.Width("iiii", 20), font.Width("MMMM", 20)) << face;
  }
  Font sans;
  EXPECT_LT(sans.Width("iiii", 20), sans.Width("MMMM", 20));
}

TEST(ShowDrawing, TextLongerThanItsBoxIsCut) {
  Drawn d = Draw(
      "[[page]]\nwidget = [ { type = \"text\", x = 10, y = 10, width = 30, height = 20, text = "
      "\"a long line of text\", size = 16 } ]\n");
  for (int y = 0; y < 320; ++y) EXPECT_EQ(CountRow(d, y, 40, 240, kBlack), 200) << y;
}

TEST(ShowDrawing, WidgetsPastThePictureEdgesAreCut) {
  // Every kind of widget a pixel and a whole picture past each edge: drawn where it overlaps.
  Drawn d = Draw(std::string("[[page]]\nwidget = [\n") +
                 "{ type = \"bar\", x = -10, y = -1, width = 251, height = 3, value = 100, color = "
                 "\"#FF0000\" },\n"
                 "{ type = \"gauge\", x = 200, y = 280, width = 100, height = 100, value = 50 },\n"
                 "{ type = \"graph\", x = -50, y = 300, width = 400, height = 40, value = 1 },\n"
                 "{ type = \"text\", x = 230, y = 310, text = \"WWWW\", size = 40 },\n"
                 "{ type = \"image\", x = 239, y = 319, width = 64, height = 48, path = \"" +
                 KLAV_SHOW_FIXTURES +
                 "/logo.png\" },\n"
                 "{ type = \"image\", x = -64, y = -48, width = 64, height = 48, path = \"" +
                 KLAV_SHOW_FIXTURES + "/logo.png\" } ]\n");
  ASSERT_EQ(d.picture.rgb.size(), 240u * 320 * 3);
  EXPECT_EQ(CountRow(d, 0, 0, 240, {255, 0, 0}), 240);
  EXPECT_EQ(CountRow(d, 1, 0, 240, {255, 0, 0}), 240);
  EXPECT_EQ(CountRow(d, 2, 0, 240, {255, 0, 0}), 0);
  // The image's top-left pixel (white) in the picture's last one.
  EXPECT_TRUE(Same(d.At(239, 319), {255, 255, 255}));
}

TEST(ShowDrawing, GaugeFillsItsArcClockwiseFromTheStart) {
  // Half of a ring that starts at nine o'clock and sweeps half a turn: the upper half.
  Drawn d = Draw(
      "[[page]]\nwidget = [ { type = \"gauge\", x = 20, y = 20, width = 200, height = 200, value "
      "= 50, thickness = 20, start = 270, sweep = 360, color = \"#FF0000\", track = \"#0000FF\" "
      "} ]\n");
  EXPECT_TRUE(Same(d.At(30, 112), {255, 0, 0}));   // just after nine o'clock, where it starts
  EXPECT_TRUE(Same(d.At(119, 30), {255, 0, 0}));   // twelve
  EXPECT_TRUE(Same(d.At(209, 112), {255, 0, 0}));  // just before three, where it ends
  EXPECT_TRUE(Same(d.At(209, 128), {0, 0, 255}));  // just after three
  EXPECT_TRUE(Same(d.At(119, 209), {0, 0, 255}));  // six
  EXPECT_TRUE(Same(d.At(30, 128), {0, 0, 255}));   // just before nine
  EXPECT_TRUE(Same(d.At(120, 120), kBlack));       // the middle stays empty
}

TEST(ShowDrawing, GraphRisesToTheNewestValueAtTheRight) {
  // Five points 0..100 fill the whole box's width: low at the left, at the top on the right.
  Drawn d = Draw(
      "[[page]]\nwidget = [ { type = \"graph\", x = 0, y = 0, width = 41, height = 41, value = "
      "\"v\", history = 5, color = \"#FFFFFF\" } ]\n");
  auto ink = [&](int x, int y) { return !Same(d.At(x, y), kBlack); };
  EXPECT_TRUE(ink(0, 40));
  EXPECT_TRUE(ink(40, 0));
  EXPECT_FALSE(ink(0, 0));
  EXPECT_FALSE(ink(40, 40));
  EXPECT_TRUE(ink(20, 20));
}

TEST(ShowDrawing, SmallTextInAPictureStaysDarkInTheSrgbResampling) {
  // Black text, a few pixels high, on white, halved: resampled in sRGB's values its strokes
  // stay darker than in linear light, which lightens thin dark lines.
  PictureCache cache;
  auto darkness = [&](Resampling resampling) {
    std::string error;
    const media::Picture* picture =
        cache.Get(KLAV_SHOW_FIXTURES "/logo.png",
                  FitRequestFor(32, 24, media::Fit::Stretch, {255, 255, 255}, resampling), error);
    EXPECT_NE(picture, nullptr) << error;
    int darkest = 255;
    // The text's rows, above the red band.
    for (std::size_t i = 0; picture && i < 32 * 12 * 3; ++i)
      darkest = std::min<int>(darkest, picture->rgb[i]);
    return darkest;
  };
  int srgb = darkness(Resampling::Srgb), linear = darkness(Resampling::Linear);
  EXPECT_LT(srgb + 15, linear) << srgb << " " << linear;
}

// Shapes are walked only where they meet the canvas: a graph and a gauge of 4096x4096 pixels
// all but a corner outside it cost their visible part (1 ms here; whole, 270 ms a frame).
TEST(ShowDrawing, AShapeMostlyOutsideTheCanvasCostsItsVisiblePart) {
  std::clock_t start = std::clock();
  Drawn d = Draw(
      "[[page]]\nwidget = [\n"
      "{ type = \"graph\", x = -4000, y = -4000, width = 4096, height = 4096, value = \"v\", "
      "history = 5, color = \"#FFFFFF\", fill = \"#0000FF\" },\n"
      "{ type = \"gauge\", x = -1928, y = 100, width = 4096, height = 4096, value = \"v\", "
      "color = \"#FF0000\" } ]\n",
      {{"v", {50.0, ""}}});
  double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_LT(seconds, 0.1);
  // The graph's newest point at its top right corner, the gauge's ring across the canvas.
  EXPECT_FALSE(Same(d.At(95, 2), kBlack));
  EXPECT_EQ(CountRow(d, 50, 100, 240, kBlack), 140);
  EXPECT_LT(CountRow(d, 110, 100, 240, kBlack), 140);
}

// A page that cycles through more pictures than the cache keeps: all but the last few stay
// decoded from one round to the next, shown even once their files are gone.
TEST(ShowDrawing, MorePicturesThanTheCacheKeepsDoNotAllDecodeAgain) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / "klav-picture-cache-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  constexpr std::size_t kPictures = kMaxCachedPictures + 2;
  for (std::size_t i = 0; i < kPictures; ++i)
    fs::copy_file(KLAV_SHOW_FIXTURES "/logo.png", folder / (std::to_string(i) + ".png"));
  PictureCache cache;
  auto shown = [&] {
    std::size_t count = 0;
    for (std::size_t i = 0; i < kPictures; ++i) {
      std::string error;
      count += cache.Get(folder / (std::to_string(i) + ".png"),
                         FitRequestFor(16, 16, media::Fit::Stretch, {}, Resampling::Srgb),
                         error) != nullptr;
    }
    return count;
  };
  EXPECT_EQ(shown(), kPictures);
  EXPECT_EQ(shown(), kPictures);
  fs::remove_all(folder);
  EXPECT_EQ(shown(), kMaxCachedPictures - 1);
}

// A drawing of every kind of widget and the pixels it must give on every platform (an FNV-1a
// hash of them, the same in the native and the Windows builds).
TEST(ShowDrawing, OneDrawingGivesTheSamePixelsEverywhere) {
  Drawn d = Draw(
      "[[page]]\nbackground = \"#102030\"\nwidget = [\n"
      "{ type = \"text\", x = 3, y = 5, text = \"Ag {v:.1f}% — {t}\", size = 23, color = "
      "\"#F0E0A0\" },\n"
      "{ type = \"text\", x = 0, y = 40, width = 240, text = \"centre 17px ↓↑\", size = 17, "
      "align = \"center\" },\n"
      "{ type = \"bar\", x = 7, y = 80, width = 201, height = 9, value = \"v\", color = "
      "\"#00FF00\" },\n"
      "{ type = \"gauge\", x = 10, y = 100, width = 101, height = 97, value = \"v\", color = "
      "\"#FF8800\" },\n"
      "{ type = \"graph\", x = 120, y = 100, width = 111, height = 90, value = \"v\", fill = "
      "\"#224466\", color = \"#44AAFF\", history = 7 } ]\n",
      {{"v", {33.37, "%"}}, {"t", {"text", ""}}});
  std::uint32_t hash = 2166136261u;
  for (std::uint8_t byte : d.picture.rgb) hash = (hash ^ byte) * 16777619u;
  EXPECT_EQ(hash, 1460306719u);
}

}  // namespace
}  // namespace show
