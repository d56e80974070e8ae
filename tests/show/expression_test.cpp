// Arithmetic in fields and values: what it shows, nothing for a missing operand or a division
// by zero, the old forms unchanged, and the reader's bounds.
#include <gtest/gtest.h>

#include <string>

#include "show/expression.h"
#include "show/text_template.h"

namespace show {
namespace {

// The names hold '/', '-', a drive's colon and spaces, characters that arithmetic and formats use
// too. "gone" is in the map but holds nothing, unlike mem.prcent below, which is not in the map;
// both must show kMissingValue.
const Values kValues = {{"temp.cpu", {40.0, "°C"}},
                        {"fs./.free", {25.0, "B"}},
                        {"fs./.total", {200.0, "B"}},
                        {"fs.C:.used", {7.0, "B"}},
                        {"temp.coretemp.Package id 0", {51.0, "°C"}},
                        {"net.eth-0.rx", {3.0, "B/s"}},
                        {"zero", {0.0, ""}},
                        {"gone", {std::monostate{}, ""}},
                        {"host.name", {"box", ""}}};

// A parse error comes back as text, so a case that wrongly fails to parse shows its reason in the
// mismatch.
std::string Shown(const std::string& text) {
  TextTemplate parsed;
  std::string why = ParseTemplate(text, parsed);
  return why.empty() ? ExpandTemplate(parsed, kValues) : "error: " + why;
}

// Worked through: 40 * 9 / 5 + 32 = 104, and 25 / 200 * 100 = 12.5. 40 * 1e60 seconds is about
// 4.6e56 days, shown as "5e+56d", while 1e300 * 1e300 overflows to infinity.
TEST(ShowExpression, FieldsComputeOverValues) {
  const std::string missing = kMissingValue;
  struct Case {
    const char* text;
    std::string shown;
  } cases[] = {
      {"{temp.cpu * 9 / 5 + 32:.0f}°F", "104°F"},
      {"{fs./.free / fs./.total * 100:.1f}", "12.5"},
      {"{(temp.cpu + 2) * 2}", "84"},
      {"{temp.cpu*2+1}", "81"},
      {"{-temp.cpu + 1}", "-39"},
      {"{2 - -3}", "5"},
      {"{min(temp.cpu, 12, 30)} {max(temp.cpu, 12)} {abs(0 - temp.cpu)}", "12 40 40"},
      {"{'temp.coretemp.Package id 0' + 0}", "51"},
      {"{\"temp.coretemp.Package id 0\" * 2}", "102"},
      {"{fs.C:.used + 1:.0f}", "8"},
      {"{1e3 / 8}", "125"},
      // A number no clock reaches is no time.
      {"{1e300 * 1e300:%H}", missing},
      {"{temp.cpu * 1e20:%H:%M}", missing},
      {"{temp.cpu * 1e60:duration}", "5e+56d"},
      // A missing operand, a text, a value given as nothing, a division by zero: nothing.
      {"{temp.cpu + mem.prcent}", missing},
      {"{host.name * 2}", missing},
      {"{gone + 1}", missing},
      {"{temp.cpu / zero}", missing},
      {"{min(temp.cpu, gone)}", missing},
      // The old forms keep their meaning: names with '-', '/', a drive's colon, spaces.
      {"{net.eth-0.rx}", "3"},
      {"{fs./.free}", "25"},
      {"{fs.C:.used:d}", "7"},
      {"{temp.coretemp.Package id 0}", "51"},
      {"{gone|temp.cpu}", "40"},
      {"{host.name}", "box"},
      {"{'host.name'}", "box"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.text), c.shown) << c.text;
}

TEST(ShowExpression, MistakesAreSaid) {
  for (const char* wrong :
       {"{temp.cpu +}", "{(temp.cpu}", "{temp.cpu)}", "{* 2}", "{sqrt(temp.cpu)}", "{abs(1, 2)}",
        "{'temp.cpu}", "{'' + 1}", "{min()}", "{2 3 +}"}) {
    std::string shown = Shown(wrong);
    // rfind from position 0 matches only at the start, so the message must open with the field it
    // refuses.
    EXPECT_EQ(shown.rfind("error: the field {", 0), 0u) << wrong << ": " << shown;
  }
}

TEST(ShowExpression, TheReaderIsBounded) {
  Expression parsed;
  // One pair below the limit, so this parses and the extra pair added below reaches the limit and
  // is refused.
  std::string deep(kMaxExpressionDepth - 1, '(');
  deep += "1" + std::string(kMaxExpressionDepth - 1, ')');
  EXPECT_EQ(ParseExpression(deep, parsed), "");
  EXPECT_NE(ParseExpression("(" + deep + ")", parsed).find("nests deeper"), std::string::npos);
  // Signs nest like parentheses: a run of them meets the same limit without a single bracket.
  std::string negations(kMaxExpressionDepth, '-');
  EXPECT_NE(ParseExpression(negations + "1", parsed).find("nests deeper"), std::string::npos);
  std::string sum = "1";
  while (sum.size() + 2 <= kMaxExpressionLength) sum += "+1";
  EXPECT_EQ(ParseExpression(sum, parsed), "");
  // A sum of n ones is 2n - 1 characters long, so "1+1+1" gives (5 + 1) / 2 = 3. This reads the
  // parse just above, so it must come before `parsed` is used again.
  EXPECT_EQ(Evaluate(parsed, [](const std::string&) { return std::nullopt; }),
            static_cast<double>((sum.size() + 1) / 2));
  // The loop stopped when two more characters no longer fitted, so this one addition passes the
  // limit.
  EXPECT_NE(ParseExpression(sum + "+1", parsed).find("longer than"), std::string::npos);
}

}  // namespace
}  // namespace show
