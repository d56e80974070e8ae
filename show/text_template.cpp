/*
 * Splits a widget's text into literal runs and fields, then fills that list in from a set of
 * values. Parsing cuts a field at the colon of its format, reads the part before it as names or
 * arithmetic and the part after it as a style, and hands back a sentence at the first mistake.
 * Expansion has no error path: what can't be had shows as the missing mark. Both halves meet in
 * TemplateField, so a new style needs a branch in ParseStyle and one in Written.
 */
#include "show/text_template.h"

#include <cctype>
#include <string>

#include "show/number_format.h"
#include "show/time_format.h"

namespace show {

namespace {

// ParseStyle takes a single digit, so raising this alone would not admit ".10f".
constexpr int kMaxDecimals = 9;

bool ValidName(std::string_view name) {
  if (name.empty()) return false;
  // Sensor names hold spaces ("temp.coretemp.Package id 0") and Windows drives a colon
  // ("fs.C:.percent"); a name ends at '}' or at the colon before its format.
  return name.find_first_of("{}") == std::string_view::npos && name.front() != ' ' &&
         name.back() != ' ';
}

// Declared ahead because FormatColon tries formats with it.
std::string ParseStyle(std::string_view style, TemplateField& field);

// Where the field's format begins: the first colon that a format follows. A field without one
// is a name, colons and all, when its first colon is a drive's ("fs.C:.used"); otherwise the
// first colon begins a format, so that a wrong one is reported rather than read as a name.
std::size_t FormatColon(std::string_view inside) {
  for (std::size_t colon = inside.find(':'); colon != std::string_view::npos;
       colon = inside.find(':', colon + 1)) {
    // A fresh probe for each colon, since ParseStyle can write to the field before it finds a
    // fault. "time:%H:%M" stops at index 4, because "%H:%M" is a format as a whole;
    // "fs.C:.percent:.0f" passes over index 4, as ".percent:.0f" is none, and stops at 13.
    TemplateField probe;
    if (ParseStyle(inside.substr(colon + 1), probe).empty()) return colon;
  }
  std::size_t first = inside.find(':');
  // In "fs.C:.used" the first colon is at 4, with '.' at 2, a letter at 3 and '.' at 5, so the
  // whole is a name. The test first >= 2 keeps the unsigned first - 2 from wrapping round.
  bool drive = first != std::string_view::npos && first >= 2 && inside[first - 2] == '.' &&
               std::isalpha(static_cast<unsigned char>(inside[first - 1])) &&
               first + 1 < inside.size() && inside[first + 1] == '.';
  return drive ? std::string_view::npos : first;
}

// Reads a format into `field` and returns an empty string, or the reason it is none. FormatColon
// uses it as a test and ParseTemplate for its result, so the two agree on what a format is. An
// empty format passes and leaves the style alone: "{a:}" reads like "{a}".
std::string ParseStyle(std::string_view style, TemplateField& field) {
  using Style = TemplateField::Style;
  if (style.empty()) return {};
  if (style == "bytes") {
    field.style = Style::Bytes;
    return {};
  }
  if (style == "duration") {
    field.style = Style::Duration;
    return {};
  }
  if (style == "d") {
    field.style = Style::Fixed;
    return {};
  }
  if (style.find('%') != std::string_view::npos) {
    field.style = Style::Time;
    field.timeFormat = std::string(style);
    return CheckTimeFormat(style);
  }
  if (style.size() >= 3 && style[0] == '.' && style.back() == 'f') {
    // For ".2f" this is "2". ".10f" leaves two characters and ".xf" no digit, so both fall through
    // to the message.
    std::string_view digits = style.substr(1, style.size() - 2);
    int decimals = 0;
    bool ok = !digits.empty() && digits.size() <= 1;
    for (char c : digits) ok = ok && std::isdigit(static_cast<unsigned char>(c));
    if (ok) decimals = digits[0] - '0';
    if (ok && decimals <= kMaxDecimals) {
      field.style = Style::Fixed;
      field.decimals = decimals;
      return {};
    }
  }
  return "the format '" + std::string(style) +
         "' is none of .Nf (N decimals, 0 to 9), d, bytes, duration or a time format with %";
}

std::string Written(const TemplateField& field, const Value& value) {
  using Style = TemplateField::Style;
  // A text ignores the field's style: with ".1f" it still shows unchanged.
  if (const auto* text = std::get_if<std::string>(&value.data)) return *text;
  const auto* number = std::get_if<double>(&value.data);
  if (!number) return kMissingValue;
  switch (field.style) {
    case Style::Fixed:
      return FormatFixed(*number, field.decimals);
    case Style::Bytes:
      return FormatBytes(*number);
    case Style::Duration:
      return FormatDuration(*number);
    case Style::Time:
      // A number too far from now for a clock (arithmetic, a program's output) is no time.
      return IsTime(*number) ? FormatLocalTime(*number, field.timeFormat) : kMissingValue;
    case Style::Plain:
      break;
  }
  return FormatPlain(*number);
}

}  // namespace

std::string ParseTemplate(std::string_view text, TextTemplate& parsed) {
  parsed.parts.clear();
  std::string literal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Pairs are taken from the left before a brace can open a field, so "{{{a}}}" is a literal
    // "{", the field {a} and a literal "}".
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    if (c == '}') return "a '}' closes no field (write '}}' for a brace)";
    if (c != '{') {
      literal += c;
      continue;
    }
    std::size_t end = text.find('}', i + 1);
    if (end == std::string_view::npos) return "a '{' opens a field that no '}' closes";
    std::string_view inside = text.substr(i + 1, end - i - 1);
    TemplateField field;
    std::size_t colon = FormatColon(inside);
    // Without a format `colon` is npos, and substr(0, npos) hands over everything inside the
    // braces.
    std::string why =
        ParseValueText(inside.substr(0, colon), "the field {" + std::string(inside) + "}",
                       field.names, field.arithmetic);
    if (!why.empty()) return why;
    if (colon != std::string_view::npos) {
      why = ParseStyle(inside.substr(colon + 1), field);
      if (!why.empty()) return "in {" + std::string(inside) + "}, " + why;
    }
    if (!literal.empty()) parsed.parts.emplace_back(std::move(literal));
    // A moved-from string has an unspecified value; clearing makes it empty for the text after
    // this field.
    literal.clear();
    parsed.parts.emplace_back(std::move(field));
    // The loop's ++i then steps past the closing brace.
    i = end;
  }
  if (!literal.empty()) parsed.parts.emplace_back(std::move(literal));
  return {};
}

std::string ParseValueText(std::string_view text, const std::string& what,
                           std::vector<std::string>& names, std::optional<Expression>& arithmetic) {
  names.clear();
  arithmetic.reset();
  // A repeat's matched part and value are names, not operators.
  if (text == "*" || text == ".") {
    names.emplace_back(text);
    return {};
  }
  // A '|' rules out arithmetic. Otherwise the expression parser goes first, and its complaint is
  // passed on when the text looks like an expression; if not, the text may still pass below as one
  // plain name.
  if (text.find('|') == std::string_view::npos) {
    Expression parsed;
    std::string why = ParseExpression(text, parsed);
    if (why.empty() && !parsed.SingleName()) {
      // The names are copied out before the move takes `parsed` apart.
      names = parsed.Names();
      arithmetic = std::move(parsed);
      return {};
    }
    if (why.empty() && ValidName(parsed.steps[0].name)) {
      names.push_back(parsed.steps[0].name);
      return {};
    }
    if (!why.empty() && LooksLikeExpression(text))
      return what + " is not arithmetic over values: " + why;
  }
  // For "a|b" `bar` is 1, then `from` is 2 and the next search gives npos, which ends the list. An
  // empty piece, as in "a||b" or "a|", is refused by ValidName, and so is "a | b" for its spaces.
  std::size_t from = 0;
  while (true) {
    std::size_t bar = text.find('|', from);
    std::string_view name = text.substr(from, bar == std::string_view::npos ? bar : bar - from);
    if (!ValidName(name)) return what + " does not name a value";
    names.emplace_back(name);
    if (bar == std::string_view::npos) return {};
    from = bar + 1;
  }
}

const Value* FirstGiven(const std::vector<std::string>& names, const Values& values,
                        const Repeat* repeat, Value& scratch) {
  for (const std::string& name : names) {
    const Value* value = FindValue(name, values, repeat, scratch);
    // A value that is there but holds monostate counts as not given, so the next alternative gets
    // its turn.
    if (value && !std::holds_alternative<std::monostate>(value->data)) return value;
  }
  return nullptr;
}

std::string ExpandTemplate(const TextTemplate& text, const Values& values, const Repeat* repeat) {
  std::string out;
  for (const auto& part : text.parts) {
    if (const auto* literal = std::get_if<std::string>(&part)) {
      out += *literal;
      continue;
    }
    const auto& field = std::get<TemplateField>(part);
    // Tested first, because the `names` of an arithmetic field are its operands: FirstGiven would
    // show one of them in place of the result.
    if (field.arithmetic) {
      std::optional<double> number = Evaluate(*field.arithmetic, [&](const std::string& name) {
        return NumberOf(name, values, repeat);
      });
      out += number ? Written(field, Value{*number, {}}) : kMissingValue;
      continue;
    }
    // Lives outside the call, so that a result pointing into it still holds when Written reads it.
    Value scratch;
    const Value* value = FirstGiven(field.names, values, repeat, scratch);
    out += value ? Written(field, *value) : kMissingValue;
  }
  return out;
}

}  // namespace show
