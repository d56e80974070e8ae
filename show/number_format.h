// Numbers as text, formatted here rather than by the C library's printf, whose rounding differs
// between platforms: the same value shows the same digits on Linux and Windows.
#pragma once

#include <string>

namespace show {

// `value` with exactly `decimals` digits after the point, rounded half away from zero.
std::string FormatFixed(double value, int decimals);
// Up to one decimal, none when the value is whole: 42, 3.5.
std::string FormatPlain(double value);
// A count of bytes with a binary prefix: "512 B", "3.4 KiB", "120 GiB".
std::string FormatBytes(double value);
// A span of seconds as a person reads it: "45s", "12m 5s", "3h 20m", "2d 4h".
std::string FormatDuration(double seconds);

}  // namespace show
