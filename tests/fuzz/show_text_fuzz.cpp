// Numbers as an [[exec]] program may print them, through every format a template shows them in:
// no conversion to a whole number is undefined (clang's float-cast-overflow check looks), and
// every format gives some text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "show/number_format.h"
#include "show/time_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input as a program's line, and its first eight bytes as any double at all.
  std::string line(reinterpret_cast<const char*>(data), size);
  double values[2] = {std::strtod(line.c_str(), nullptr), 0};
  std::memcpy(&values[1], data, std::min(size, sizeof(double)));
  for (double value : values) {
    fuzz::Require(!show::FormatDuration(value).empty(), "a duration without text");
    fuzz::Require(!show::FormatLocalTime(value, "%F %T").empty(), "a time without text");
    fuzz::Require(!show::FormatBytes(value).empty(), "a size without text");
    fuzz::Require(!show::FormatPlain(value).empty(), "a number without text");
    fuzz::Require(!show::FormatFixed(value, static_cast<int>(size % 12)).empty(),
                  "a fixed number without text");
  }
  return 0;
}
