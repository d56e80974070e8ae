// The file a user names, read without surprises: a directory, a missing or unreadable file
// each get their own sentence instead of an exception. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

// The size of the regular file at `path`; false with `error` completing a sentence that starts
// with the path ("does not exist", "is a directory, not a file", ...).
bool RegularFileSize(const std::string& path, std::uintmax_t& size, std::string& error);

// At most `limit` bytes from the start of the file; false with `error` as above.
bool ReadFileStart(const std::string& path, std::uintmax_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error);

// True when `path` ends with `suffix`, letter case aside.
bool EndsWithNoCase(const std::string& path, const char* suffix);

}  // namespace media
