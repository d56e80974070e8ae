// What the fuzz targets share: typed values read off the fuzzer's input, and a property check
// that stops the run so that libFuzzer keeps the input that broke it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace fuzz {

// Reads values front to back; past the end of the input every value is zero.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  std::uint8_t U8() {
    if (bytes_.empty()) return 0;
    std::uint8_t value = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return value;
  }

  std::uint32_t U32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{U8()} << (8 * i);
    return value;
  }

  // Up to `count` bytes, fewer where the input ends.
  std::span<const std::uint8_t> Take(std::size_t count) {
    std::span<const std::uint8_t> taken = bytes_.first(std::min(count, bytes_.size()));
    bytes_ = bytes_.subspan(taken.size());
    return taken;
  }

  std::span<const std::uint8_t> Rest() { return Take(bytes_.size()); }
  std::size_t Left() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}

}  // namespace fuzz
