// The studio's request rules, its in-place edits of a configuration's text and its confined
// writes, as the server and the page rely on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "studio/config_edit.h"
#include "studio/confined_folder.h"
#include "studio/request_rules.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

// Good spells this port out as text in the Host, the Origin and the cookie's name, so a change
// here needs the same change there, or the cases that expect kAllowed are refused.
constexpr int kPort = 8123;
const Rules kRules{"secret-token", kPort};

// Builds a request that passes every rule, so that a case can spoil one field and pin the status
// on it. The cookie of another port's studio comes first, which makes Verdict look past it for the
// entry named after its own port. Only a POST gets an Origin; a read is allowed without one.
RequestView Good(std::string_view method, std::string_view path) {
  RequestView view;
  view.method = method;
  view.path = path;
  view.host = "127.0.0.1:8123";
  view.cookie = "klav_studio_8124=other; klav_studio_8123=secret-token";
  if (method == "POST") view.origin = "http://127.0.0.1:8123";
  return view;
}

TEST(RequestRules, EachRuleRefusesWithItsStatus) {
  struct Case {
    const char* what;
    RequestView view;
    int status;
  };
  std::vector<Case> cases;
  cases.push_back({"a read with the cookie", Good("GET", kPathState), kAllowed});
  cases.push_back({"a save from the studio", Good("POST", kPathSave), kAllowed});
  // push_back copies the view, so one variable serves many cases. Its changes pile up until the
  // next Good: a case that follows without one still carries the fields set before it.
  RequestView view = Good("GET", kPathState);
  view.cookie = "";
  cases.push_back({"no token", view, kForbidden});
  // Only the case of the last letter differs, so a comparison that ignores case or stops early
  // would let it through.
  view.cookie = "klav_studio_8123=secret-tokeN";
  cases.push_back({"a wrong token", view, kForbidden});
  // Browsers share cookies between the ports of one host, which is why the port is part of the
  // cookie's name: the right value under another port's name must not count.
  view.cookie = "klav_studio_8124=secret-token";
  cases.push_back({"the token of another port's studio", view, kForbidden});
  view = Good("GET", kPathState);
  // The cookie is emptied so that the query token stands alone. The next case changes nothing but
  // the path, and the verdict turns from refused to allowed.
  view.queryToken = "secret-token";
  view.cookie = "";
  cases.push_back({"the query token off the page's own address", view, kForbidden});
  view.path = kPathPage;
  cases.push_back({"the query token on the page", view, kAllowed});
  // Host has to match whole: a right address with a wrong port or none, a longer name that starts
  // with "localhost", and a different loopback address are each refused.
  for (const char* host : {"evil.example:8123", "127.0.0.1:8124", "127.0.0.1",
                           "localhost.evil:8123", "", "127.0.0.2:8123"}) {
    view = Good("GET", kPathState);
    view.host = host;
    cases.push_back({"a foreign Host", view, kForbidden});
  }
  for (const char* host : {"localhost:8123", "[::1]:8123"}) {
    view = Good("GET", kPathState);
    view.host = host;
    cases.push_back({"a loopback Host", view, kAllowed});
  }
  // A POST needs an Origin equal in scheme, host and port. An empty one is refused as well, and
  // the last entry shows that a matching beginning is not enough.
  for (const char* origin : {"", "null", "http://evil.example", "http://127.0.0.1:9999",
                             "https://127.0.0.1:8123", "http://127.0.0.1:8123.evil"}) {
    view = Good("POST", kPathSave);
    view.origin = origin;
    cases.push_back({"a change from another Origin", view, kForbidden});
  }
  cases.push_back({"an unknown route", Good("GET", "/api/nothing"), kNotFound});
  // A known path with the wrong method gets the same status as an unknown path.
  cases.push_back({"a change of a read-only route", Good("POST", kPathState), kNotFound});
  view = Good("POST", kPathSave);
  // Limits are inclusive, and each route has its own: a body of exactly the limit passes, one byte
  // more does not.
  view.contentLength = kMaxConfigBody;
  cases.push_back({"a configuration of exactly 1 MiB", view, kAllowed});
  view.contentLength = kMaxConfigBody + 1;
  cases.push_back({"a configuration a byte over", view, kTooLarge});
  view = Good("POST", kPathPicture);
  view.contentLength = kMaxPictureBody + 1;
  cases.push_back({"a picture a byte over 64 MiB", view, kTooLarge});
  view.contentLength = kMaxPictureBody;
  cases.push_back({"a picture of 64 MiB", view, kAllowed});
  view = Good("POST", kPathClip);
  view.contentLength = kMaxClipBody + 1;
  cases.push_back({"a clip a byte over the panel's video", view, kTooLarge});
  view.contentLength = kMaxClipBody;
  cases.push_back({"a clip as large as the panel's video", view, kAllowed});
  // A read may carry no body, so a single byte is already too large.
  view = Good("GET", kPathState);
  view.contentLength = 1;
  cases.push_back({"a body on a read", view, kTooLarge});
  view = Good("POST", kPathSave);
  // A chunked body declares no length to hold against the route's limit, hence a status of its
  // own.
  view.chunked = true;
  cases.push_back({"a body of unknown length", view, kLengthRequired});
  for (const Case& c : cases) EXPECT_EQ(Verdict(c.view, kRules), c.status) << c.what;
  EXPECT_EQ(Verdict(Good("GET", kPathState), Rules{"", kPort}), kForbidden) << "no token at all";
}

TEST(RequestRules, PlainNamesStayInTheFolder) {
  for (const char* name : {"screen.toml", "pictures/cat.png", "a b/c.d", "\xC3\xA9t\xC3\xA9.png"})
    EXPECT_TRUE(PlainRelativeName(name)) << name;
  // A ".." is refused even where the path would end up inside, as "a/../b" would. Backslashes,
  // colons and a trailing dot or space are refused for what Windows makes of them: separators,
  // drives or streams, and endings it drops, so that two names reach one file.
  for (const char* name : {"", "/etc/passwd", "../x", "a/../b", "a/..", "./a", "a//b", "a/", "C:x",
                           "C:\\x", "a\\..\\b", "x:stream", "con.", "a ", "\x01"})
    EXPECT_FALSE(PlainRelativeName(name)) << name;
}

TEST(RequestRules, TokensAreFreshAndComparedWhole) {
  std::string a = NewToken(), b = NewToken();
  EXPECT_EQ(a.size(), 48u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(SameToken(a, a));
  // The first 47 of 48 characters agree here, so only a comparison that includes the length tells
  // the two apart.
  EXPECT_FALSE(SameToken(a, a.substr(0, 47)));
  EXPECT_FALSE(SameToken(a, b));
}

// Uneven on purpose: the first widget has no width, its text holds a two-byte character and a
// comment follows it, while the second writes y=2 without spaces. An edit that reformatted the
// text would show.
constexpr char kInline[] =
    "# my screen\n"
    "[[page]]\n"
    "widget = [\n"
    "  { type = \"text\", x = 12, y = 3, text = \"°C {cpu.percent}\" },  # the title\n"
    "  { type = \"bar\", x = 1, y=2, width = 30, height = 4, value = 5 }\n"
    "]\n";

TEST(ConfigEdit, NumbersChangeInPlaceAndEverythingElseStays) {
  // The indexes are page, then widget, both from 0. x and y exist and change where they stand;
  // width does not, so it is added behind the last key, before the closing brace.
  EditResult moved = SetWidgetNumbers(kInline, 0, 0, {{"x", 40}, {"y", -7}, {"width", 100}});
  ASSERT_EQ(moved.error, "");
  EXPECT_EQ(
      moved.text,
      "# my screen\n[[page]]\nwidget = [\n"
      "  { type = \"text\", x = 40, y = -7, text = \"°C {cpu.percent}\", width = 100 },  # the "
      "title\n"
      "  { type = \"bar\", x = 1, y=2, width = 30, height = 4, value = 5 }\n]\n");
  // A code point of two bytes before the value moves no column.
  EditResult after = SetWidgetNumbers(kInline, 0, 1, {{"y", 9}});
  EXPECT_NE(after.text.find("x = 1, y=9, width"), std::string::npos) << after.text;

  const std::string tables =
      "[[page]]\nkind = \"dashboard\"\n\n[[page.widget]]\ntype = \"bar\"  # a bar\nx = 5\n"
      "width = 10\nheight = 2\nvalue = 1\n";
  // In the table form a missing key gets its own line right under the header, as y does, while x
  // changes in place and the comment beside type stays.
  EditResult table = SetWidgetNumbers(tables, 0, 0, {{"x", 6}, {"y", 8}});
  EXPECT_EQ(
      table.text,
      "[[page]]\nkind = \"dashboard\"\n\n[[page.widget]]\ny = 8\ntype = \"bar\"  # a bar\nx = 6\n"
      "width = 10\nheight = 2\nvalue = 1\n");

  // Widget 2 and page 1 are each one past the last, which gives an error instead of a new entry.
  EXPECT_NE(SetWidgetNumbers(kInline, 0, 2, {{"x", 1}}).error, "");
  EXPECT_NE(SetWidgetNumbers(kInline, 1, 0, {{"x", 1}}).error, "");
  EXPECT_NE(SetWidgetNumbers(kInline, 0, 0, {{"text", 1}}).error, "") << "a string is no number";
  // Text that does not parse comes back unchanged along with the error.
  EditResult broken = SetWidgetNumbers("x = [", 0, 0, {{"x", 1}});
  EXPECT_EQ(broken.text, "x = [");
  EXPECT_NE(broken.error, "");
}

TEST(ConfigEdit, DirectionIsSetOrAddedAfterTheOpeningComments) {
  EXPECT_EQ(SetDirection("# a\ndirection = 0 # turned\n[[page]]\n", 270).text,
            "# a\ndirection = 270 # turned\n[[page]]\n");
  // The new key has to stand above the first [[page]]: in TOML a key below a table header belongs
  // to that table.
  EXPECT_EQ(SetDirection("# a\n\n[[page]]\n", 90).text, "# a\n\ndirection = 90\n[[page]]\n");
}

TEST(ConfigEdit, AWidgetJoinsItsPageInTheFormThePageUses) {
  // Values are TOML source and are written as given, so a string brings its own quotes.
  const std::vector<std::pair<std::string, std::string>> fields = {{"type", "\"bar\""}, {"x", "1"}};
  // An inline list without a trailing comma, with one, and closed on the last element's line.
  EXPECT_EQ(AddWidget("[[page]]\nwidget = [\n  { x = 1 }\n]\n", 0, fields).text,
            "[[page]]\nwidget = [\n  { x = 1 },\n  { type = \"bar\", x = 1 }\n]\n");
  // A list that ends in a comma keeps that style: the new element gets one too, and the comment
  // stays beside its own element.
  EXPECT_EQ(AddWidget("[[page]]\nwidget = [\n  { x = 1 },  # one\n]\n", 0, fields).text,
            "[[page]]\nwidget = [\n  { x = 1 },  # one\n  { type = \"bar\", x = 1 },\n]\n");
  EXPECT_EQ(AddWidget("[[page]]\nwidget = [ { x = 1 }, ]\n", 0, fields).text,
            "[[page]]\nwidget = [ { x = 1 }, { type = \"bar\", x = 1 }, ]\n");
  // Tables: the new one goes at the end of its own page, before the next page.
  EXPECT_EQ(AddWidget("[[page]]\n[[page.widget]]\nx = 1\n[[page]]\nkind = \"x\"\n", 0, fields).text,
            "[[page]]\n[[page.widget]]\nx = 1\n[[page.widget]]\ntype = \"bar\"\nx = 1\n\n"
            "[[page]]\nkind = \"x\"\n");
  // The page has no widget to copy a form from, so it gets a table. The missing final newline is
  // supplied first, or the header would join the last line.
  EXPECT_EQ(AddWidget("[[page]]\nkind = \"dashboard\"", 0, fields).text,
            "[[page]]\nkind = \"dashboard\"\n\n[[page.widget]]\ntype = \"bar\"\nx = 1\n");
  EXPECT_NE(AddWidget("[[page]]\n", 1, fields).error, "");
  // A page that is itself written inline is not edited but answered with an error.
  EXPECT_NE(AddWidget("page = [ { widget = [] } ]\n", 0, fields).error, "");
}

TEST(ConfigEdit, APageGoesAtTheEnd) {
  const std::vector<std::pair<std::string, std::string>> fields = {{"kind", "\"picture\""},
                                                                   {"path", "\"a.png\""}};
  // A [[page]] below [[exec]] still joins the same array, since TOML collects the entries wherever
  // they stand.
  EXPECT_EQ(AddPage("[[page]]\n[[exec]]\nname = \"a\"", fields).text,
            "[[page]]\n[[exec]]\nname = \"a\"\n\n[[page]]\nkind = \"picture\"\npath = \"a.png\"\n");
  EXPECT_NE(AddPage("page = 1\n", fields).error, "") << "page is no array of tables there";
}

TEST(ConfigEdit, OffsetsCountCodePoints) {
  EXPECT_EQ(OffsetOf("ab\n°x", 2, 2), 5u);
  EXPECT_EQ(OffsetOf("ab\n", 2, 1), 3u);
  EXPECT_EQ(OffsetOf("ab", 3, 1), std::string::npos);
  EXPECT_EQ(OffsetOf("ab", 1, 9), std::string::npos);
  EXPECT_EQ(OffsetOf("ab", 0, 1), std::string::npos);
}

// Binary mode keeps line ends as written. A file that cannot be opened reads as empty.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream whole;
  whole << in.rdbuf();
  return whole.str();
}

class ConfinedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random part keeps runs at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("klav_studio_" + NewToken().substr(0, 12));
    fs::create_directories(root_ / "folder");
    fs::create_directories(root_ / "outside");
  }
  // remove_all deletes a link itself and does not follow it.
  void TearDown() override { fs::remove_all(root_); }
  WriteEnd Write(std::string_view name, std::string_view text, std::string& why) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return WriteInside(root_ / "folder", name, bytes, why);
  }
  fs::path root_;
};

TEST_F(ConfinedFolder, WritesWholeFilesInsideAndNothingOutside) {
  std::string why;
  ASSERT_EQ(Write("screen.toml", "old", why), WriteEnd::Written) << why;
  ASSERT_EQ(Write("screen.toml", "new", why), WriteEnd::Written) << why;
  EXPECT_EQ(Read(root_ / "folder" / "screen.toml"), "new");
  ASSERT_EQ(Write("pictures/cat.png", "cat", why), WriteEnd::Written) << why;
  EXPECT_EQ(Read(root_ / "folder" / "pictures" / "cat.png"), "cat");
  // The second name passes through a folder that exists by now and then climbs out; the last one
  // names no file.
  for (const char* name : {"../outside/x", "pictures/../../outside/x", "/tmp/x", "pictures/"})
    EXPECT_EQ(Write(name, "no", why), WriteEnd::Refused) << name;
  EXPECT_EQ(Write("pictures", "a folder is no file", why), WriteEnd::Refused);
  // Nothing but what was written: no temporary file stays behind.
  std::size_t files = 0;
  // The walk starts at root_, so a file that landed in "outside" would be counted too.
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

#ifndef _WIN32
// Both names are plain, so checking the name alone cannot refuse them. One link stands in for a
// parent folder, the other for the file itself; its target does not exist, so a write through it
// would create a file that is_empty notices.
TEST_F(ConfinedFolder, ALinkLeadsNowhere) {
  fs::create_directory_symlink(root_ / "outside", root_ / "folder" / "pictures");
  fs::create_symlink(root_ / "outside" / "target", root_ / "folder" / "screen.toml");
  std::string why;
  EXPECT_EQ(Write("pictures/cat.png", "cat", why), WriteEnd::Refused);
  EXPECT_EQ(Write("screen.toml", "text", why), WriteEnd::Refused);
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}
#endif

}  // namespace
}  // namespace studio
