#include "show/expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace show {

namespace {

using Op = Expression::Op;

struct Token {
  enum class Kind { Number, Name, Operator, Open, Close, Comma, End };
  Kind kind = Kind::End;
  double number = 0;
  std::string text;
  char op = 0;
};

bool EndsName(char c) {
  return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',' || c == '+' || c == '*' ||
         c == '\'' || c == '"';
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::string Read(Expression& parsed) {
    if (text_.size() > kMaxExpressionLength)
      return "it is longer than " + std::to_string(kMaxExpressionLength) + " characters";
    std::string why = Next();
    if (why.empty()) why = Sum(0);
    if (why.empty() && token_.kind != Token::Kind::End) why = "'" + Shown() + "' is out of place";
    if (!why.empty()) return why;
    parsed.steps = std::move(steps_);
    return {};
  }

 private:
  std::string Next() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    token_ = Token{};
    if (at_ == text_.size()) return {};
    char c = text_[at_];
    if (c == '(' || c == ')' || c == ',') {
      token_.kind =
          c == '(' ? Token::Kind::Open : (c == ')' ? Token::Kind::Close : Token::Kind::Comma);
      ++at_;
      return {};
    }
    if (c == '+' || c == '-' || c == '*' || c == '/') {
      token_.kind = Token::Kind::Operator;
      token_.op = c;
      ++at_;
      return {};
    }
    if (c == '\'' || c == '"') {
      std::size_t end = text_.find(c, at_ + 1);
      if (end == std::string_view::npos)
        return std::string("a ") + c + " opens a name that none closes";
      token_.kind = Token::Kind::Name;
      token_.text = std::string(text_.substr(at_ + 1, end - at_ - 1));
      at_ = end + 1;
      if (token_.text.empty()) return "a quoted name is empty";
      return {};
    }
    if (Digit(c) || (c == '.' && at_ + 1 < text_.size() && Digit(text_[at_ + 1]))) {
      const char* begin = text_.data() + at_;
      auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), token_.number);
      if (error != std::errc()) return "a number is out of range";
      token_.kind = Token::Kind::Number;
      at_ += static_cast<std::size_t>(end - begin);
      return {};
    }
    std::size_t from = at_;
    // A '*' right after a '.' is a repeat's pattern in the name (cpu.*.temp), not a product.
    while (at_ < text_.size() &&
           (!EndsName(text_[at_]) || (text_[at_] == '*' && text_[at_ - 1] == '.')))
      ++at_;
    token_.kind = Token::Kind::Name;
    token_.text = std::string(text_.substr(from, at_ - from));
    return {};
  }

  std::string Shown() const {
    switch (token_.kind) {
      case Token::Kind::Number:
      case Token::Kind::Name:
        return token_.text.empty() ? "a number" : token_.text;
      case Token::Kind::Operator:
        return std::string(1, token_.op);
      case Token::Kind::Open:
        return "(";
      case Token::Kind::Close:
        return ")";
      case Token::Kind::Comma:
        return ",";
      case Token::Kind::End:
        break;
    }
    return "the end";
  }

  std::string Deeper(int depth) const {
    return depth >= kMaxExpressionDepth
               ? "it nests deeper than " + std::to_string(kMaxExpressionDepth) + " levels"
               : std::string();
  }

  std::string Sum(int depth) {
    std::string why = Deeper(depth);
    if (why.empty()) why = Product(depth);
    while (why.empty() && token_.kind == Token::Kind::Operator &&
           (token_.op == '+' || token_.op == '-')) {
      Op op = token_.op == '+' ? Op::Add : Op::Subtract;
      why = Next();
      if (why.empty()) why = Product(depth);
      if (why.empty()) steps_.push_back({op});
    }
    return why;
  }

  std::string Product(int depth) {
    std::string why = Unary(depth);
    while (why.empty() && token_.kind == Token::Kind::Operator &&
           (token_.op == '*' || token_.op == '/')) {
      Op op = token_.op == '*' ? Op::Multiply : Op::Divide;
      why = Next();
      if (why.empty()) why = Unary(depth);
      if (why.empty()) steps_.push_back({op});
    }
    return why;
  }

  std::string Unary(int depth) {
    if (token_.kind == Token::Kind::Operator && token_.op == '-') {
      std::string why = Deeper(depth + 1);
      if (why.empty()) why = Next();
      if (why.empty()) why = Unary(depth + 1);
      if (why.empty()) steps_.push_back({Op::Negate});
      return why;
    }
    return Primary(depth);
  }

  std::string Primary(int depth) {
    Token token = token_;
    switch (token.kind) {
      case Token::Kind::Number: {
        steps_.push_back({Op::Number, token.number});
        return Next();
      }
      case Token::Kind::Open: {
        std::string why = Next();
        if (why.empty()) why = Sum(depth + 1);
        if (why.empty() && token_.kind != Token::Kind::Close) return "a '(' is not closed";
        return why.empty() ? Next() : why;
      }
      case Token::Kind::Name: {
        std::string why = Next();
        if (!why.empty()) return why;
        if (token_.kind == Token::Kind::Open) return Call(token.text, depth);
        steps_.push_back({Op::Name, 0, token.text});
        return {};
      }
      default:
        break;
    }
    return "a number or a name is missing before " +
           (token.kind == Token::Kind::End ? std::string("the end") : "'" + Shown() + "'");
  }

  // min(…), max(…) or abs(…), its '(' the current token.
  std::string Call(const std::string& name, int depth) {
    Op op = name == "min" ? Op::Min : (name == "max" ? Op::Max : Op::Abs);
    if (name != "min" && name != "max" && name != "abs")
      return "'" + name + "(' is none of min(, max( and abs(";
    int count = 0;
    std::string why;
    do {
      why = Next();
      if (why.empty()) why = Sum(depth + 1);
      ++count;
    } while (why.empty() && token_.kind == Token::Kind::Comma);
    if (!why.empty()) return why;
    if (token_.kind != Token::Kind::Close) return "a '(' is not closed";
    if (op == Op::Abs && count != 1) return "abs( takes one number";
    steps_.push_back({op, 0, {}, count});
    return Next();
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Token token_;
  std::vector<Expression::Step> steps_;
};

}  // namespace

std::vector<std::string> Expression::Names() const {
  std::vector<std::string> names;
  for (const Step& step : steps)
    if (step.op == Op::Name) names.push_back(step.name);
  return names;
}

std::string ParseExpression(std::string_view text, Expression& parsed) {
  parsed.steps.clear();
  return Reader(text).Read(parsed);
}

bool LooksLikeExpression(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '*' && (i == 0 || text[i - 1] != '.')) return true;
  if (text.find_first_of("+()'\"") != std::string_view::npos) return true;
  return text.find(" -") != std::string_view::npos || text.find(" /") != std::string_view::npos;
}

std::optional<double> Evaluate(const Expression& expression, const NumberLookup& lookup) {
  std::vector<std::optional<double>> stack;
  for (const Expression::Step& step : expression.steps) {
    if (step.op == Op::Number) {
      stack.push_back(step.number);
      continue;
    }
    if (step.op == Op::Name) {
      stack.push_back(lookup(step.name));
      continue;
    }
    std::size_t count = step.op == Op::Min || step.op == Op::Max
                            ? static_cast<std::size_t>(step.count)
                            : (step.op == Op::Negate || step.op == Op::Abs ? 1 : 2);
    if (stack.size() < count) return std::nullopt;
    std::optional<double> result;
    bool whole = true;
    for (std::size_t i = stack.size() - count; i < stack.size(); ++i) whole = whole && stack[i];
    if (whole) {
      const double a = *stack[stack.size() - count];
      const double b = count >= 2 ? *stack[stack.size() - count + 1] : 0;
      switch (step.op) {
        case Op::Add:
          result = a + b;
          break;
        case Op::Subtract:
          result = a - b;
          break;
        case Op::Multiply:
          result = a * b;
          break;
        case Op::Divide:
          if (b != 0) result = a / b;
          break;
        case Op::Negate:
          result = -a;
          break;
        case Op::Abs:
          result = std::fabs(a);
          break;
        case Op::Min:
        case Op::Max: {
          double best = a;
          for (std::size_t i = stack.size() - count; i < stack.size(); ++i)
            best = step.op == Op::Min ? std::min(best, *stack[i]) : std::max(best, *stack[i]);
          result = best;
          break;
        }
        case Op::Number:
        case Op::Name:
          break;
      }
    }
    stack.resize(stack.size() - count);
    stack.push_back(result);
  }
  if (stack.size() != 1 || !stack.back() || !std::isfinite(*stack.back())) return std::nullopt;
  return stack.back();
}

}  // namespace show
