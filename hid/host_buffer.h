// Buffers a host passes in with their length.
#pragma once

#include <cstdint>

namespace hid {

// A null buffer is refused only when bytes would pass through it; with a length of 0 it is never
// touched and stays allowed.
inline bool MissingBuffer(const void* buffer, std::uint32_t length) {
  return buffer == nullptr && length > 0;
}

}  // namespace hid
