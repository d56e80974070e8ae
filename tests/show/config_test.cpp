// The configuration read from TOML: what each key gives, and one sentence with the file, the
// line and the column for each kind of mistake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "show/builtin_configs.h"
#include "show/config_file.h"

namespace show {
namespace {

// Feeds short TOML texts to ParseConfig, which returns an empty string on success and otherwise
// one sentence. Two tables pair a mistake with its sentence, the first matched by its beginning
// and the second whole. The other tests go the opposite way: one reads values back from a
// configuration whose paths exist in a temporary folder, and one requires the built-in texts to
// parse. The name show.toml only labels the sentences and need not exist.
std::string Error(const std::string& toml) {
  Config config;
  return ParseConfig(toml, "show.toml", config);
}

// The column, counted from 1, points at the value for a bad value, at the key for an unknown key,
// and at the widget's opening brace when something required is absent. In "direction = 45" the
// value starts after twelve characters, hence 1:13. A fault inside a text is placed at the
// string's opening quote, not at the faulty field.
TEST(ShowConfig, MistakesNameTheFileLineAndColumnAndWhatWasExpected) {
  struct Case {
    std::string toml;
    // May be only the beginning of the message: the entries ending in a colon leave out the detail
    // that follows, such as the TOML parser's own words.
    std::string sentence;
  } cases[] = {
      {"direction = 45\n[[page]]\n",
       "show.toml:1:13: the configuration's direction is 45, expected 0, 90, 180 or 270."},
      {"[[page]]\nwidget = [ { type = \"text\", text = \"x\", colour = \"red\" } ]\n",
       "show.toml:2:41: a text widget has no key 'colour' (its keys are type, x, y, width, "
       "height, color, text, size, align, valign, value, thresholds, each, columns, gap)."},
      {"interval = \"fast\"\n[[page]]\n",
       "show.toml:1:12: the configuration's interval is \"fast\", expected a number from 0.05 "
       "to 3600."},
      {"on_exit = \"stay\"\n[[page]]\n",
       "show.toml:1:11: the configuration's on_exit is \"stay\", expected \"keep\" or "
       "\"builtin\"."},
      {"speed = 1\n[[page]]\n",
       "show.toml:1:1: the configuration has no key 'speed' (its keys are direction, interval, "
       "on_exit, page, exec)."},
      {"[[page]]\nbackground = \"mauve\"\n",
       "show.toml:2:14: a dashboard page's background is \"mauve\", expected a colour: black, "
       "white, gray, red, green, blue, yellow, cyan, magenta or \"#RRGGBB\"."},
      {"direction = 0\n",
       "show.toml:1:1: the configuration has no page: expected at least one [[page]]."},
      {"[[page]]\nkind = \"movie\"\n",
       "show.toml:2:8: a page's kind is \"movie\", expected \"dashboard\", \"picture\", "
       "\"slideshow\" or \"clip\"."},
      {"[[page]]\nwidget = [ { type = \"text\", text = \"{cpu.percent:.0q}\" } ]\n",
       "show.toml:2:36: the text of a text widget is wrong: in {cpu.percent:.0q}, the format "
       "'.0q' is none of .Nf (N decimals, 0 to 9), d, bytes, duration or a time format with %."},
      {"[[page]]\nwidget = [ { type = \"text\", text = \"{time:%Q}\" } ]\n",
       "show.toml:2:36: the text of a text widget is wrong: in {time:%Q}, the time format has "
       "%Q, which is none of %H %I %M %S %p %Y %y %m %d %e %j %a %A %b %B %u %w %F %T %R %%."},
      {"[[page]]\nwidget = [ { type = \"bar\", x = 0, y = 0, width = 10, value = 1 } ]\n",
       "show.toml:2:12: a bar widget needs a width and a height in pixels."},
      {"[[page]]\nwidget = [ { type = \"bar\", width = 10, height = 0, value = 1 } ]\n",
       "show.toml:2:49: a bar widget's height is 0, expected a whole number from 1 to 4096."},
      {"[[page]]\nwidget = [ { type = \"gauge\", width = 9, height = 9, value = 1, min = 5, max = "
       "5 } ]\n",
       "show.toml:2:79: a gauge widget's max must be greater than its min."},
      {"[[page]]\nkind = \"picture\"\npath = \"missing.png\"\n",
       "show.toml:3:8: a picture page's path is \"missing.png\", expected the path of a file: "},
      {"[[page]]\n[[exec]]\nname = \"a b\"\ncommand = [\"true\"]\n",
       "show.toml:3:8: an exec's name is \"a b\", expected a name of letters, digits, '_' and "
       "'-'."},
      {"[[page]]\n[[exec]]\nname = \"x\"\ncommand = []\n",
       "show.toml:4:11: an exec's command is an array, expected an array of strings: the program, "
       "then its arguments."},
      {"[[page]\n", "show.toml:1:8: the file is not valid TOML: "},
  };
  for (const Case& c : cases) {
    std::string error = Error(c.toml);
    // Cutting the error to the expected length makes this a prefix match; the next check sees that
    // the full message still ends as a sentence.
    EXPECT_EQ(error.substr(0, c.sentence.size()), c.sentence) << c.toml;
    EXPECT_EQ(error.back(), '.') << error;
  }
}

// What a key accepts depends on the widget: "auto" is a valid max for a graph but not for a bar,
// and a line has no height.
TEST(ShowConfig, TheDashboardKeysMistakesAreSaid) {
  // The second line's opening takes 11 characters, so a widget's first character is in column 12.
  // The bar's "auto" is character 57 of its widget, which gives column 68. Changing this prefix
  // shifts every expected column.
  const std::string page = "[[page]]\nwidget = [ ";
  struct Case {
    std::string widget;
    std::string sentence;
  } cases[] = {
      {"{ type = \"bar\", width = 9, height = 9, value = 1, max = \"auto\" }",
       "show.toml:2:68: a bar widget's max is \"auto\", expected a number from -1e+300 to "
       "1e+300."},
      {"{ type = \"graph\", width = 9, height = 9, value = 1, max = \"high\" }",
       "show.toml:2:70: a graph widget's max is \"high\", expected a number from -1e+300 to "
       "1e+300, or \"auto\"."},
      {"{ type = \"text\", text = \"x\", thresholds = [ { above = 1, color = \"red\" } ] }",
       "show.toml:2:54: a text widget's thresholds compare its value, and it has none."},
      {"{ type = \"bar\", width = 9, height = 9, each = \"cpu.percent\" }",
       "show.toml:2:58: a bar widget's each is \"cpu.percent\", expected a value name with one "
       "'*', such as \"cpu.*.percent\"."},
      {"{ type = \"text\", text = \"{*}\", each = \"fan.*\" }",
       "show.toml:2:50: a text widget drawn for each value needs a width and a height: the "
       "grid's box."},
      {"{ type = \"bar\", width = 9, height = 9, value = \"a + (b\" }",
       "show.toml:2:59: a bar widget's value is not arithmetic over values: a '(' is not "
       "closed."},
      {"{ type = \"line\", x2 = 9, height = 3 }",
       "show.toml:2:37: a line widget has no key 'height' (its keys are type, x, y, x2, y2, "
       "width, color)."},
  };
  // Unlike the table above, the whole message is compared, so an addition at its end fails too.
  for (const Case& c : cases) EXPECT_EQ(Error(page + c.widget + " ]\n"), c.sentence) << c.widget;
}

TEST(ShowConfig, KeysGiveWhatTheySay) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "klav_show_config_test";
  // The folder and the logo must exist before parsing, because a path to a missing file is itself
  // a mistake at load.
  std::filesystem::create_directories(folder / "slides");
  // The temporary stream closes at the end of the statement, so the file is complete when
  // ParseConfig runs. Its content is no image, and loading must accept it all the same.
  std::ofstream(folder / "logo.png") << "not read at load";
  Config config;
  // show.toml is never written here; its path serves to resolve the relative paths in the text
  // against its folder.
  ASSERT_EQ(ParseConfig(R"(direction = 270
interval = 0.25
on_exit = "builtin"
[[page]]
seconds = 3
background = "#102030"
[[page.widget]]
type = "image"
x = -4
y = 5
width = 6
height = 7
path = "logo.png"
resample = "linear"
[[page]]
kind = "slideshow"
path = "slides"
order = "random"
picture_seconds = 1.5
[[exec]]
name = "v"
command = ["./tool", "--flag"]
)",
                        folder / "show.toml", config),
            "");
  EXPECT_EQ(config.direction, 270);
  // Seconds in the file become milliseconds: 0.25 gives 250, and below 1.5 gives 1500.
  EXPECT_EQ(config.interval.count(), 250);
  EXPECT_EQ(config.onExit, OnExit::Builtin);
  // Stops the test here if a page is absent, since the lines below index both.
  ASSERT_EQ(config.pages.size(), 2u);
  EXPECT_EQ(config.pages[0].duration.count(), 3000);
  // The last pair of "#102030" is blue.
  EXPECT_EQ(config.pages[0].background.b, 0x30);
  const Widget& image = config.pages[0].widgets.at(0);
  EXPECT_EQ(image.x, -4);
  EXPECT_EQ(image.path, folder / "logo.png");
  EXPECT_EQ(image.resampling, Resampling::Linear);
  EXPECT_EQ(config.pages[1].path, folder / "slides");
  EXPECT_EQ(config.pages[1].order, SlideOrder::Random);
  EXPECT_EQ(config.pages[1].perPicture.count(), 1500);
  // A program named with a folder starts from the configuration's folder.
  EXPECT_EQ(config.execs.at(0).command.at(0), folder / "tool");
  // The exec gives no interval, so the default applies.
  EXPECT_EQ(config.execs.at(0).interval, kDefaultExecInterval);
  // A failed ASSERT returns before this and leaves the folder behind; the next run accepts an
  // existing folder and overwrites the logo.
  std::filesystem::remove_all(folder);
}

TEST(ShowConfig, BuiltInConfigurationsRead) {
  for (std::string_view text : {DefaultDashboard(0), DefaultDashboard(90), ExampleConfig()}) {
    // A fresh Config for each text keeps one from filling in what another leaves out.
    Config config;
    EXPECT_EQ(ParseConfig(text, {}, config), "");
  }
}

}  // namespace
}  // namespace show
