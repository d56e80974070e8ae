// The opening walk shared by the openMyDevice exports.
#pragma once

#include <cstdint>

#include "hid/platform.h"

namespace hid {

struct OpenMode {
  platform::DWORD access;
  platform::DWORD shareMode;
  platform::DWORD creation;
  platform::DWORD flags;
};

inline constexpr platform::DWORD kShareReadWrite =
    platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE;
// The modes of the openMyDevice exports: write only, overlapped reading and writing, reading and
// writing.
inline constexpr OpenMode kWriteOnly{platform::GENERIC_WRITE, kShareReadWrite,
                                     platform::OPEN_EXISTING, 0};
inline constexpr OpenMode kOverlapped{
    platform::GENERIC_READ | platform::GENERIC_WRITE, kShareReadWrite, platform::OPEN_EXISTING,
    platform::FILE_FLAG_OVERLAPPED | platform::FILE_ATTRIBUTE_NORMAL};
inline constexpr OpenMode kReadWrite{platform::GENERIC_READ | platform::GENERIC_WRITE,
                                     kShareReadWrite, platform::OPEN_EXISTING, 0};

// At most this many interfaces are examined, from member index 0.
inline constexpr platform::DWORD kOpenWalkLimit = 301;

// True when the attributes query succeeds and reports these IDs; a failed query is a mismatch.
bool AttributesMatch(platform::HANDLE device, std::uint16_t vendorId, std::uint16_t productId);

// The `occurrence`-th interface (0 and 1 both the first) whose path and attributes match, opened
// in `mode`; null when there is none.
platform::HANDLE OpenDevice(std::uint16_t vendorId, std::uint16_t productId,
                            std::uint16_t interfaceNumber, std::uint16_t collection,
                            std::uint16_t occurrence, const OpenMode& mode);

}  // namespace hid
