// The simulated panel's screen drawing a stored file of arbitrary bytes at each direction: a
// picture within 4096 pixels a side is drawn, anything else leaves the glass for a card. What
// the target looks for: crashes, leaks, undefined behaviour, time and memory past the limits.
#include <cstddef>
#include <cstdint>

#include "sim/screen.h"

namespace {

constexpr std::uint32_t kDirections[] = {0, 90, 180, 270};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::Glass glass;
  glass.ShowPicture({data, size}, kDirections[size % 4]);
  return 0;
}
