/*
 * Writes numbers as text for display: with fixed decimals, plainly, in binary units or as a
 * duration. The other formatters hand FormatFixed the values they have no form of their own for,
 * such as infinities and NaN, so these read alike everywhere.
 */
#include "show/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace show {

namespace {

// Past this a double no longer holds every whole number, and fixed digits mean nothing.
constexpr double kMaxFixed = 9e15;
constexpr int kMaxDecimals = 9;
constexpr double kBinaryStep = 1024;
constexpr const char* kBinaryPrefixes[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

}  // namespace

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  decimals = decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  double scaled = value * scale;
  if (std::fabs(scaled) >= kMaxFixed) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", decimals, value);
    return text;
  }
  // The bound above keeps the scaled value within a long long. Halves round away from zero.
  long long rounded = std::llround(scaled);
  std::string digits = std::to_string(rounded < 0 ? -rounded : rounded);
  const auto places = static_cast<std::size_t>(decimals);
  // Leading zeros leave a digit before the point: 0.05 at two decimals is 5, padded to "005" and
  // split into "0.05".
  if (digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
  // The sign comes from the rounded number, so -0.04 at one decimal reads "0.0" and not "-0.0".
  std::string text = rounded < 0 ? "-" : "";
  text.append(digits, 0, digits.size() - places);
  if (places > 0) text.append(".").append(digits, digits.size() - places, places);
  return text;
}

std::string FormatPlain(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < kMaxFixed)
    return FormatFixed(value, 0);
  return FormatFixed(value, 1);
}

std::string FormatBytes(double value) {
  if (!std::isfinite(value)) return FormatFixed(value, 0);
  std::size_t prefix = 0;
  double amount = std::fabs(value);
  // 3500 is divided once and reads "3.4 KiB". Past the last prefix the amount simply grows.
  while (amount >= kBinaryStep && prefix + 1 < std::size(kBinaryPrefixes)) {
    amount /= kBinaryStep;
    ++prefix;
  }
  // Three significant digits at most: 3.4 KiB, 34.5 MiB, 345 GiB.
  int decimals = prefix == 0 || amount >= 100 ? 0 : 1;
  std::string text = FormatFixed(value < 0 ? -amount : amount, decimals);
  return text + " " + kBinaryPrefixes[prefix];
}

// Shows the two largest units and cuts off the rest without rounding: 93784 seconds read "1d 2h",
// dropping 3 minutes and 4 seconds. Negative values come out as a bare number.
std::string FormatDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return FormatFixed(seconds, 0);
  // Past whole numbers of seconds (a program's output, arithmetic) only the days are told.
  if (seconds >= kMaxFixed) return FormatFixed(seconds / kDay, 0) + "d";
  auto whole = static_cast<std::int64_t>(seconds);
  auto part = [&](double unit) { return std::to_string(static_cast<std::int64_t>(whole / unit)); };
  // What is left over from the larger unit, counted in the next: for 3725 seconds, 3725 % 3600 is
  // 125, which gives 2 minutes.
  auto rest = [&](double unit, double next) {
    return std::to_string(
        static_cast<std::int64_t>(whole % static_cast<std::int64_t>(unit) / next));
  };
  if (whole >= kDay) return part(kDay) + "d " + rest(kDay, kHour) + "h";
  if (whole >= kHour) return part(kHour) + "h " + rest(kHour, kMinute) + "m";
  if (whole >= kMinute) return part(kMinute) + "m " + rest(kMinute, 1) + "s";
  return std::to_string(whole) + "s";
}

}  // namespace show
