// Presence queries: what HID hardware is attached, from device paths alone. Each looks at the
// interfaces at member indexes 0 to 100 only.
#pragma once

#include <cstdint>

#include "klav.h"

namespace hid {

// The looser path test; a zero interface or collection number is not tested.
bool IsConnected(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t interfaceNumber,
                 std::uint16_t collection);
// How many interfaces pass the strict path test.
int CountConnected(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t interfaceNumber,
                   std::uint16_t collection);
// Writes each interface's kept path at its member index of `paths`.
void ListConnected(const klav_wchar** paths);
// A headset of the known models is attached.
bool HeadsetFound();

}  // namespace hid
