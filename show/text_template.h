// The text of a text widget: literal text with fields in braces that name values, such as
// "CPU {cpu.percent:.0f}%" or "{time:%H:%M}". A field may name alternatives, "{a|b}", and shows
// the first that the system gives; when none is given it shows an em dash. "{{" and "}}" are
// braces.
//
// After a colon, how the value is written: ".Nf" N decimals; "d" none; "bytes" with a binary
// prefix; "duration" as days, hours, minutes; a format with % conversions as local time (for
// `time`). Without one, a number shows with up to one decimal and a text as it is.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "show/values/values.h"

namespace show {

inline constexpr char kMissingValue[] = "\xE2\x80\x94";

struct TemplateField {
  enum class Style { Plain, Fixed, Bytes, Duration, Time };
  std::vector<std::string> names;
  Style style = Style::Plain;
  int decimals = 0;
  std::string timeFormat;
};

struct TextTemplate {
  std::vector<std::variant<std::string, TemplateField>> parts;
};

// Empty when `text` is a template; else a sentence that says what is wrong in it.
std::string ParseTemplate(std::string_view text, TextTemplate& parsed);

// The text with each field replaced by its value from `values`.
std::string ExpandTemplate(const TextTemplate& text, const Values& values);

// The value of the first of `names` that the system gives, or nullptr.
const Value* FirstGiven(const std::vector<std::string>& names, const Values& values);

}  // namespace show
