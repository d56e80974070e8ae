// The hidraw nodes of a Linux system as sysfs describes them, and the device paths they get.
//
// Each node is named by a device path in the platform's usual layout,
// "\\?\hid#vid_vvvv&pid_pppp[&mi_ii]#hidrawN#{hid class}", so the device-path tests read Linux
// paths as they read Windows ones. The node's name sits in the instance part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hidraw {

// The folder under which /sys and /dev are found: empty for the system itself, a fixture tree in
// tests.
void SetSystemRoot(std::string root);

// The files of sysfs and /proc that are read are a page at most.
inline constexpr std::size_t kMaxSystemFile = 4096;

// The start of a kernel file (up to kMaxSystemFile bytes), read without waiting and only when
// it is a regular file; nothing when it cannot be read.
std::optional<std::string> ReadSystemFile(const std::string& path);

// The hidraw node names present ("hidraw0", "hidraw1", ...), in the order of their numbers.
std::vector<std::string> ListNodes();

// The device path of a node, or nothing when its device cannot be read (it has gone).
std::optional<std::u16string> DevicePathOf(const std::string& node);

// The node a device path names, or empty when the path is not in the layout above.
std::string NodeOfPath(std::u16string_view path);

// The device file of a node.
std::string DeviceFileOf(const std::string& node);

// What sysfs knows about the device behind a node; each is empty when it does not say.
struct NodeStrings {
  std::string manufacturer;
  std::string product;
  std::string serialNumber;
  std::uint16_t version = 0;
};
NodeStrings StringsOf(const std::string& node);

// UTF-8 text as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf16(std::string_view text);

}  // namespace hidraw
