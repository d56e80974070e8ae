// A program's output, arriving in pieces as a pipe delivers it, handed on line by line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace media {

class OutputLines {
 public:
  explicit OutputLines(const std::function<void(std::string_view)>& onLine) : onLine_(onLine) {}
  // Passes on every line the bytes complete, without its "\n" or "\r\n".
  void Add(const char* data, std::size_t size);
  // Passes on the last line, when the output did not end with a line break.
  void Finish();

 private:
  const std::function<void(std::string_view)>& onLine_;
  std::string pending_;
};

}  // namespace media
