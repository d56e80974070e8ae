// The text of a text widget: literal text with fields in braces that name values, such as
// "CPU {cpu.percent:.0f}%" or "{time:%H:%M}". A field may name alternatives, "{a|b}", and shows
// the first that the system gives; when none is given it shows an em dash. A field may also be
// arithmetic over values (show/expression.h), "{temp.cpu * 9 / 5 + 32:.0f}", which shows an em
// dash when an operand is missing. "{{" and "}}" are braces.
//
// After a colon, how the value is written: ".Nf" N decimals; "d" none; "bytes" with a binary
// prefix; "duration" as days, hours, minutes; a format with % conversions as local time (for
// `time`). Without one, a number shows with up to one decimal and a text as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "show/expression.h"
#include "show/value_lookup.h"
#include "show/values/values.h"

namespace show {

inline constexpr char kMissingValue[] = "\xE2\x80\x94";

struct TemplateField {
  enum class Style { Plain, Fixed, Bytes, Duration, Time };
  // The alternatives; or, for arithmetic, its names.
  std::vector<std::string> names;
  std::optional<Expression> arithmetic;
  Style style = Style::Plain;
  int decimals = 0;
  std::string timeFormat;
};

struct TextTemplate {
  std::vector<std::variant<std::string, TemplateField>> parts;
};

// Empty when `text` is a template; else a sentence that says what is wrong in it.
std::string ParseTemplate(std::string_view text, TextTemplate& parsed);

// The text with each field replaced by its value from `values` (and inside a repeat, from the
// repeat's match).
std::string ExpandTemplate(const TextTemplate& text, const Values& values,
                           const Repeat* repeat = nullptr);

// The value of the first of `names` that the system gives, or nullptr; `scratch` as FindValue.
const Value* FirstGiven(const std::vector<std::string>& names, const Values& values,
                        const Repeat* repeat, Value& scratch);

// The names and the arithmetic a field or a `value` holds, read from `text` (the part before a
// field's format): alternatives "a|b", one name, or arithmetic. Empty when it reads; else the
// sentence, which `what` begins ("the field {x}").
std::string ParseValueText(std::string_view text, const std::string& what,
                           std::vector<std::string>& names, std::optional<Expression>& arithmetic);

}  // namespace show
