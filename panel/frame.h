// Reading and writing frame fields.
#pragma once

#include <cstdint>

#include "panel/wire.h"

namespace panel {

inline std::uint32_t ReadLe32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

inline void WriteLe32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A reply is read only when its magic, reply number and exact length are right.
inline bool ReplyAccepted(const ReplyFrame& reply, std::uint8_t number, std::uint32_t length) {
  return reply[0] == kMagic0 && reply[1] == kMagic1 && reply[kNumberOffset] == number &&
         ReadLe32(&reply[kLengthOffset]) == length;
}

}  // namespace panel
