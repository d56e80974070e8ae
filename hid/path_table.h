// The device paths GetConnectedHidDevices hands out, kept until the process ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace hid {

// The stored copy of `path`, or null when there is no memory for it. A path seen before is
// handed out again from the buffer that already holds it, so a host that polls does not grow
// the table; it grows only with distinct paths.
const char16_t* KeepPath(std::u16string_view path);

// How many distinct paths the table holds.
std::size_t KeptPaths();

}  // namespace hid
