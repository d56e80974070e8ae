// Templates, numbers and times as text: the same digits on every platform.
#include <gtest/gtest.h>

#include <cmath>

#include "show/exec_values.h"
#include "show/number_format.h"
#include "show/text_template.h"
#include "show/time_format.h"

namespace show {
namespace {

TEST(ShowText, TemplatesShowTheirValues) {
  // temp.a is present but holds nothing, so it shows the dash alone and gives way to temp.b after
  // a '|'. The uptime is 86400 + 7200 + 184 seconds, hence "1d 2h" with the rest dropped.
  const Values values = {{"cpu.percent", {12.5, "%"}},
                         {"mem.used", {3.5 * 1024 * 1024 * 1024, "B"}},
                         {"temp.a", {std::monostate{}, "°C"}},
                         {"temp.b", {47.46, "°C"}},
                         {"host.name", {"box", ""}},
                         {"uptime", {93784.0, "s"}},
                         {"zero", {0.0, ""}},
                         {"fs.C:.percent", {42.0, "%"}}};
  // A colon inside a name must not start the format: in {fs.C:.percent:.1f} only the second one
  // does. A number format leaves a text value as it is.
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"CPU {cpu.percent:.0f}%", "CPU 13%"},
      {"{cpu.percent}", "12.5"},
      {"{cpu.percent:.3f}", "12.500"},
      {"{cpu.percent:d}", "13"},
      {"{zero}", "0"},
      {"{mem.used:bytes}", "3.5 GiB"},
      {"{temp.a:.0f}°C", "\xE2\x80\x94°C"},
      {"{temp.a|temp.b:.1f}", "47.5"},
      {"{missing}", "\xE2\x80\x94"},
      {"{host.name:.2f}", "box"},
      {"{uptime:duration}", "1d 2h"},
      {"{{literal}} {host.name}", "{literal} box"},
      {"", ""},
      {"{fs.C:.percent}", "42"},
      {"{fs.C:.percent:.1f}", "42.0"},
      {"{fs./.percent|fs.C:.percent:d}%", "42%"},
  };
  for (const Case& c : cases) {
    TextTemplate parsed;
    // ASSERT rather than EXPECT, since expanding a template that failed to parse would prove
    // nothing.
    ASSERT_EQ(ParseTemplate(c.text, parsed), "") << c.text;
    EXPECT_EQ(ExpandTemplate(parsed, values), c.shown) << c.text;
  }
  // Unclosed or stray braces, an empty name, and a precision with no digit or with two are all
  // refused.
  for (const char* wrong : {"{", "}", "{a:.f}", "{a:.10f}", "{:d}", "{a|}", "{time:%"}) {
    TextTemplate parsed;
    EXPECT_NE(ParseTemplate(wrong, parsed), "") << wrong;
  }
}

TEST(ShowText, NumbersRoundTheSameWayEverywhere) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{2.5, 0, "3"},       {-2.5, 0, "-3"},  {0.125, 2, "0.13"},
               {-0.4, 0, "0"},      {0.05, 1, "0.1"}, {1e20, 1, "1.0e+20"},
               {99.95, 1, "100.0"}, {7, 3, "7.000"},  {0.001, 3, "0.001"}};
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
  struct Bytes {
    double value;
    // 1048575 is one byte short of a MiB: it stays in KiB and rounds up to 1024 there.
    const char* text;
  } bytes[] = {
      {0, "0 B"},          {1023, "1023 B"},      {1024, "1.0 KiB"},           {1536, "1.5 KiB"},
      {102400, "100 KiB"}, {1048575, "1024 KiB"}, {1099511627776.0, "1.0 TiB"}};
  for (const Bytes& b : bytes) EXPECT_EQ(FormatBytes(b.value), b.text) << b.value;
  EXPECT_EQ(FormatDuration(59), "59s");
  EXPECT_EQ(FormatDuration(3600), "1h 0m");
  // One second short of a day: the spare 59 seconds are dropped, not rounded up to "1d".
  EXPECT_EQ(FormatDuration(86399), "23h 59m");
  // Numbers no whole second count holds, as a program may print them.
  EXPECT_EQ(FormatDuration(1e300), "1e+300s");
  // 103009259259 whole days leave 22400 seconds, which is 6 full hours.
  EXPECT_EQ(FormatDuration(8.9e15), "103009259259d 6h");
}

TEST(ShowText, TimeFormatsKnowTheirConversions) {
  EXPECT_EQ(CheckTimeFormat("%H:%M:%S %a %e %b %Y %F %T %R %I%p %j %u %w %%"), "");
  EXPECT_NE(CheckTimeFormat("%c"), "");
  EXPECT_NE(CheckTimeFormat("%"), "");
  // Formatting is local time; what does not depend on the zone: the length and the literals.
  std::string expected = "%";
  // The hour and minute of time 0 depend on the local zone, so they are formatted separately and
  // joined; in UTC this makes "%00:00".
  expected.append(FormatLocalTime(0, "%H")).append(":").append(FormatLocalTime(0, "%M"));
  EXPECT_EQ(FormatLocalTime(0, "%%%H:%M|"), expected + "|");
  EXPECT_EQ(FormatLocalTime(1e9, "%Y").size(), 4u);
  // None of these fits a 64-bit count of seconds, and converting such a double to an integer is
  // undefined in C++, so each must still give some text.
  for (double far : {1e300, -1e300, 1e19, std::nan(""), HUGE_VAL})
    EXPECT_FALSE(FormatLocalTime(far, "%Y-%m-%d").empty()) << far;
}

// Spaces and a carriage return around the number are allowed. strtod would also take "nan", "inf"
// and "0x10", yet here they must not count as numbers.
TEST(ShowText, AProgramLineIsANumberOnlyWhenItIsWhollyOne) {
  struct Case {
    const char* line;
    bool number;
  } cases[] = {{"42", true},   {" 3.5 \r", true}, {"-1e3", true}, {"12 apples", false},
               {"nan", false}, {"0x10", false},   {"inf", false}};
  for (const Case& c : cases)
    EXPECT_EQ(std::holds_alternative<double>(ValueOfLine(c.line).data), c.number) << c.line;
  // A blank line is no value at all, not an empty text.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ValueOfLine("  ").data));
}

}  // namespace
}  // namespace show
