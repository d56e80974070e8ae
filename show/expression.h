// Arithmetic over values, as a field or a `value` writes it: value names and numbers with
// + - * /, parentheses and min(…), max(…), abs(…): "temp.cpu * 9 / 5 + 32". A bare name runs up
// to a space, a parenthesis, a comma, '+' or '*' (names hold '.', '-', '/' and a drive's ':', so
// '-' and '/' as operators stand after a space or a closing parenthesis; a '*' right after a '.'
// is a repeat's pattern, cpu.*.temp); a name with spaces or operators in it is written in
// quotes, 'temp.coretemp.Package id 0'. A missing operand or a division by zero gives nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace show {

// The reader's bounds: an expression longer or deeper than these is refused.
constexpr std::size_t kMaxExpressionLength = 512;
constexpr int kMaxExpressionDepth = 32;

struct Expression {
  enum class Op { Number, Name, Add, Subtract, Multiply, Divide, Negate, Min, Max, Abs };
  // One step of the postfix program: a number or a name pushed, or an operation on the top of
  // the stack (`count` operands for min and max).
  struct Step {
    Op op = Op::Number;
    double number = 0;
    std::string name = {};
    int count = 0;
  };
  std::vector<Step> steps;

  // The expression is one name alone: its value is shown as it is, a text too.
  bool SingleName() const { return steps.size() == 1 && steps[0].op == Op::Name; }
  // Every name it reads, in the order written.
  std::vector<std::string> Names() const;
};

// Empty when `text` is an expression; else a sentence that says what is wrong in it.
std::string ParseExpression(std::string_view text, Expression& parsed);

// True when `text` has what only an expression has (an operator between spaces, a parenthesis,
// a quote, '+' or '*'): its mistakes are then an expression's, not a name's.
bool LooksLikeExpression(std::string_view text);

using NumberLookup = std::function<std::optional<double>(const std::string& name)>;

// The expression's number, or nothing when an operand is missing, a division is by zero or the
// result is not finite.
std::optional<double> Evaluate(const Expression& expression, const NumberLookup& lookup);

}  // namespace show
