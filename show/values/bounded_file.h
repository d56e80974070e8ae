// Reading the system's files so that no file under the root can hang or exhaust the program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace show {

// Small sysfs attributes; the kernel gives one page at most.
inline constexpr std::size_t kAttributeLimit = 4096;
// Tables such as /proc/stat or the mount table; a many-core machine's /proc/stat is tens of KiB.
inline constexpr std::size_t kTableLimit = 1 << 20;

struct FileText {
  std::string text;
  bool whole = true;  // false when the file went on past the limit
};

// The first `limit` bytes of a regular file; nothing for a missing or unreadable file and for
// anything but a regular file (a FIFO, a device, a socket), which is never opened for waiting.
std::optional<FileText> ReadBoundedFile(const std::filesystem::path& path, std::size_t limit);

// A sysfs attribute's text without its newline; nothing as above, or for an attribute that is
// empty, longer than its bound or not text.
std::optional<std::string> ReadAttribute(const std::filesystem::path& path);

// The entries of a folder, sorted; none for a missing or unreadable folder, and the ones read
// before an error (a device's folder going away while it is listed).
std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& folder);

}  // namespace show
