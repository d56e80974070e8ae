/*
 * Checks and writes clock formats with its own small set of % conversions instead of strftime, so
 * day and month names are English whatever the locale. A format is meant to pass CheckTimeFormat
 * when it is parsed, and a number to pass IsTime before FormatLocalTime breaks it into local time.
 */
#include "show/time_format.h"

#include <cmath>
#include <ctime>

namespace show {

namespace {

// Indexed by tm_wday, where Sunday is 0; kMonths likewise by tm_mon, where January is 0.
constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
// Keep in step with the switch in FormatLocalTime and the list in the message below: a letter
// added here alone would print as itself.
constexpr char kKnown[] = "HIMSpYymdejaAbBuwFTR%";
constexpr std::size_t kShortName = 3;
constexpr int kNoon = 12;
constexpr int kYearBase = 1900;
constexpr double kMaxEpochSeconds = 1e12;

std::tm LocalTime(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  // The two platforms take the arguments in opposite order; both fill the caller's struct rather
  // than a shared one.
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  return local;
}

// Pads to two characters and cuts nothing: 7 gives "07", or " 7" with a space as pad.
std::string Two(int value, char pad = '0') {
  std::string text = std::to_string(value);
  return text.size() < 2 ? std::string(1, pad) + text : text;
}

}  // namespace

std::string CheckTimeFormat(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 == format.size()) return "the time format ends in a lone %";
    if (std::string_view(kKnown).find(format[i + 1]) == std::string_view::npos)
      return std::string("the time format has %") + format[i + 1] +
             ", which is none of %H %I %M %S %p %Y %y %m %d %e %j %a %A %b %B %u %w %F %T %R %%";
    // Skips the conversion's character, so the second % of "%%" does not start another one.
    ++i;
  }
  return {};
}

bool IsTime(double epochSeconds) {
  // NaN and the infinities fail this comparison too, which keeps them from the cast to time_t.
  return std::fabs(epochSeconds) < kMaxEpochSeconds;
}

std::string FormatLocalTime(double epochSeconds, std::string_view format) {
  // Floor, not truncation, so that times before the epoch round the same way: -0.5 belongs to
  // second -1, not 0.
  std::tm t = LocalTime(static_cast<std::time_t>(std::floor(epochSeconds)));
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A lone % at the end is copied as it is, since there is no character after it to read.
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    // Hours 0 and 12 both give 12, and 13 gives 1.
    int hour12 = t.tm_hour % kNoon == 0 ? kNoon : t.tm_hour % kNoon;
    switch (format[++i]) {
      case 'H':
        out += Two(t.tm_hour);
        break;
      case 'I':
        out += Two(hour12);
        break;
      case 'M':
        out += Two(t.tm_min);
        break;
      case 'S':
        out += Two(t.tm_sec);
        break;
      case 'p':
        out += t.tm_hour < kNoon ? "AM" : "PM";
        break;
      case 'Y':
        out += std::to_string(t.tm_year + kYearBase);
        break;
      case 'y':
        out += Two((t.tm_year + kYearBase) % 100);
        break;
      case 'm':
        out += Two(t.tm_mon + 1);
        break;
      case 'd':
        out += Two(t.tm_mday);
        break;
      case 'e':
        out += Two(t.tm_mday, ' ');
        break;
      case 'j': {
        std::string day = std::to_string(t.tm_yday + 1);
        // tm_yday counts from 0, so 1 February (31) gives "032". The day has at most three digits,
        // which keeps 3 - size from going below zero.
        out += std::string(3 - day.size(), '0') + day;
        break;
      }
      case 'a':
        out += std::string(kDays[t.tm_wday]).substr(0, kShortName);
        break;
      case 'A':
        out += kDays[t.tm_wday];
        break;
      case 'b':
        out += std::string(kMonths[t.tm_mon]).substr(0, kShortName);
        break;
      case 'B':
        out += kMonths[t.tm_mon];
        break;
      case 'u':
        // %u counts Monday as 1 to Sunday as 7, %w Sunday as 0.
        out += std::to_string(t.tm_wday == 0 ? 7 : t.tm_wday);
        break;
      case 'w':
        out += std::to_string(t.tm_wday);
        break;
      case 'F':
        out +=
            std::to_string(t.tm_year + kYearBase) + "-" + Two(t.tm_mon + 1) + "-" + Two(t.tm_mday);
        break;
      case 'T':
        out += Two(t.tm_hour) + ":" + Two(t.tm_min) + ":" + Two(t.tm_sec);
        break;
      case 'R':
        out += Two(t.tm_hour) + ":" + Two(t.tm_min);
        break;
      default:
        // "%%" arrives here and gives one %.
        out += format[i];
        break;
    }
  }
  return out;
}

}  // namespace show
