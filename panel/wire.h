// The panel's wire protocol, numbers, names and layouts only: commands travel in 64-byte output
// reports, replies in 64-byte input reports, file contents in 1024-byte data reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace panel {

// The screen, upright.
inline constexpr std::int32_t kScreenWidth = 240;
inline constexpr std::int32_t kScreenHeight = 320;

// Command and reply reports: report ID 1, then a frame of an 8-byte header and the payload.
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

using CommandFrame = std::array<std::uint8_t, kFrameSize>;
using ReplyFrame = std::array<std::uint8_t, kReportSize>;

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

// Device-information query (0x14): four zero bytes. Its reply (0x15): five little-endian words in
// this order.
enum DeviceInfoWord : std::size_t {
  kInfoWord,  // lowest byte: the firmware's level
  kWord1,
  kDirectionWord,
  kWord3,
  kSyncModeWord,
  kDeviceInfoWords,
};
using DeviceInfo = std::array<std::uint32_t, kDeviceInfoWords>;
inline constexpr std::uint32_t kDeviceInfoQueryLength = 4;
inline constexpr std::uint32_t kDeviceInfoLength = 4 * kDeviceInfoWords;  // 20

// Display-mode query (0x52): the mode number asked about; its reply (0x53) says at 0 whether
// that mode is shown, then two more bytes and a 16-byte area.
inline constexpr std::uint32_t kDisplayModeLength = 19;
inline constexpr std::size_t kDisplayModeAreaOffset = 3;
inline constexpr std::size_t kDisplayModeAreaSize = 16;

// Switch-mode payload (0x50): mode number at 0, eight image-position selectors from 3.
inline constexpr std::size_t kSwitchPayloadSize = 19;
inline constexpr std::size_t kImageSelectorOffset = 3;
inline constexpr unsigned kImagePositions = 8;
inline constexpr std::uint8_t kImageModeNumber = 0x01;
inline constexpr std::uint8_t kDynamicModeNumber = 0x07;

// Set-direction payload (0x1A): the angle as a little-endian word.
inline constexpr std::uint32_t kDirectionLength = 4;

// Host message (0x3A): a full payload, of which a host fills at most 46 bytes. The message that
// sets the sync mode has the mode's two decimal digits in place of "##".
inline constexpr std::uint32_t kHostMessageLength = kMaxPayload;
inline constexpr std::uint32_t kMaxHostMessage = 46;
inline constexpr char kSyncModeTemplate[] = "55AASETSYNCMODE##5AA5";
inline constexpr std::size_t kSyncModeDigits = 15;
inline constexpr unsigned kMaxSyncMode = 99;

// File header (0x20): the file's size as a little-endian word, then the device file name.
inline constexpr std::size_t kFileHeaderNameOffset = 4;
inline constexpr std::size_t kMaxDeviceFileName = 32;

// The device files the panel plays: one picture and one video for the upright screen, one each
// for the screen turned sideways (see panel/direction.h).
struct DeviceFileNames {
  std::string_view upright;
  std::string_view sideways;
};
inline constexpr DeviceFileNames kPictureNames{"M7-S0-O-R0.png", "M7-S0-O-R1.png"};
inline constexpr DeviceFileNames kVideoNames{"M7-S0-V-R0.mp4", "M7-S0-V-R1.mp4"};

// The largest files the panel stores, in bytes: a picture and a video.
inline constexpr std::int32_t kMaxPictureFile = 0x300000;
inline constexpr std::int32_t kMaxVideoFile = 0x100000;

// Data report: report ID 2, then up to 1023 bytes of the file, zero-filled.
inline constexpr std::size_t kDataReportSize = 1024;
inline constexpr std::uint8_t kDataReportId = 0x02;
inline constexpr std::size_t kDataPerReport = kDataReportSize - 1;

}  // namespace panel
