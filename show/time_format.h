// The local time as text, through a format of strftime's conversions. The conversions are done
// here, with English names, since the C libraries differ in what they accept (an unknown one
// ends a Windows program) and in what they print.
#pragma once

#include <string>
#include <string_view>

namespace show {

// Empty when every conversion of `format` is known; else a sentence naming the first that is
// not. Known: %H %I %M %S %p %Y %y %m %d %e %j %a %A %b %B %u %w %F %T %R %%.
std::string CheckTimeFormat(std::string_view format);

// True when `epochSeconds` is a time FormatLocalTime writes: finite, within some 30000 years.
bool IsTime(double epochSeconds);

// `epochSeconds` (one that IsTime) in the local time zone, written as `format` says.
std::string FormatLocalTime(double epochSeconds, std::string_view format);

}  // namespace show
