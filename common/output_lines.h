// A program's output, arriving in pieces as a pipe delivers it, handed on line by line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace common {

// A line longer than this is passed on in pieces of this size: what a program prints without a
// line break is never held whole.
inline constexpr std::size_t kMaxOutputLine = 64 * 1024;

class OutputLines {
 public:
  explicit OutputLines(const std::function<void(std::string_view)>& onLine) : onLine_(onLine) {}
  // Passes on every line the bytes complete, without its "\n" or "\r\n"; each byte is looked
  // at once.
  void Add(const char* data, std::size_t size);
  // Passes on the last line, when the output did not end with a line break.
  void Finish();
  // How many lines were passed on.
  std::size_t count() const { return count_; }

 private:
  const std::function<void(std::string_view)>& onLine_;
  void Pass(std::string_view line);

  std::string pending_;
  std::size_t count_ = 0;
};

}  // namespace common
