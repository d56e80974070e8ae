// The panel's wire format: commands in 64-byte output reports, replies in 64-byte input reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace panel {

inline constexpr std::size_t kReportSize = 64;
inline constexpr std::size_t kFrameSize = kReportSize - 1;  // the report behind its ID
inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::size_t kMaxPayload = kFrameSize - kFrameHeaderSize;  // 55

inline constexpr std::uint8_t kCommandReportId = 0x01;
inline constexpr std::uint8_t kMagic0 = 0x6B;
inline constexpr std::uint8_t kMagic1 = 0x5A;

// Frame offsets; a reply has the same layout from offset 0 of its report.
inline constexpr std::size_t kNumberOffset = 2;
inline constexpr std::size_t kLengthOffset = 4;
inline constexpr std::size_t kPayloadOffset = kFrameHeaderSize;

// Every command the library sends, and the two replies it reads.
inline constexpr std::uint8_t kCommandDeviceInfo = 0x14;
inline constexpr std::uint8_t kCommandSetDirection = 0x1A;
inline constexpr std::uint8_t kCommandFileHeader = 0x20;
inline constexpr std::uint8_t kCommandTransferStart = 0x22;
inline constexpr std::uint8_t kCommandTransferEnd = 0x26;
inline constexpr std::uint8_t kCommandHostMessage = 0x3A;
inline constexpr std::uint8_t kCommandSwitchMode = 0x50;
inline constexpr std::uint8_t kCommandDisplayMode = 0x52;

inline constexpr std::uint8_t kReplyDeviceInfo = kCommandDeviceInfo + 1;
inline constexpr std::uint8_t kReplyDisplayMode = kCommandDisplayMode + 1;
inline constexpr std::uint32_t kDeviceInfoLength = 20;
inline constexpr std::uint32_t kDisplayModeLength = 19;

using CommandFrame = std::array<std::uint8_t, kFrameSize>;
using ReplyFrame = std::array<std::uint8_t, kReportSize>;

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
