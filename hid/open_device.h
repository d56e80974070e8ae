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

// At most this many interfaces are examined, from member index 0.
inline constexpr platform::DWORD kOpenWalkLimit = 301;

// True when the attributes query succeeds and reports these IDs; a failed query is a mismatch.
bool AttributesMatch(platform::HANDLE device, std::uint16_t vendorId, std::uint16_t productId);

platform::HANDLE OpenDevice(std::uint16_t vendorId, std::uint16_t productId,
                            std::uint16_t interfaceNumber, std::uint16_t collection,
                            std::uint16_t occurrence, const OpenMode& mode);

}  // namespace hid
