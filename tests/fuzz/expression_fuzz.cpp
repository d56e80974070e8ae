// The expression reader of klavctl show: arbitrary text as a `value` and as a template's text,
// read within the reader's bounds and evaluated over values that every name finds.
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "show/expression.h"
#include "show/text_template.h"

namespace {

// The postfix program leaves exactly one number, and no step takes more than the stack holds.
bool WellFormed(const show::Expression& expression) {
  using Op = show::Expression::Op;
  long depth = 0;
  for (const show::Expression::Step& step : expression.steps) {
    long takes = 0;
    switch (step.op) {
      case Op::Number:
      case Op::Name:
        break;
      case Op::Negate:
      case Op::Abs:
        takes = 1;
        break;
      case Op::Min:
      case Op::Max:
        takes = step.count;
        break;
      default:
        takes = 2;
    }
    if (takes > depth || (takes == 0 && step.op != Op::Number && step.op != Op::Name)) return false;
    depth += 1 - takes;
  }
  return depth == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  show::Expression expression;
  const std::string why = show::ParseExpression(text, expression);
  fuzz::Require(why.empty() || expression.steps.empty(), "a refused text leaves no program");
  if (why.empty()) {
    fuzz::Require(text.size() <= show::kMaxExpressionLength, "the length bound holds");
    fuzz::Require(WellFormed(expression), "the program is well formed");
    show::Evaluate(expression, [](const std::string& name) {
      return name.size() % 3 == 0 ? std::optional<double>() : std::optional<double>(name.size());
    });
  }

  show::TextTemplate parsed;
  if (show::ParseTemplate(text, parsed).empty()) {
    const show::Values values = {{"a", {1.0, ""}}, {"b", {"text", ""}}, {"time", {0.0, "s"}}};
    show::ExpandTemplate(parsed, values);
  }
  return 0;
}
