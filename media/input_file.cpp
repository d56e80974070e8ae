/*
 * Checks that a path names a regular file and reads its first bytes, putting failures into words
 * that complete a sentence starting with the path. Reading goes through the size check first, so
 * both refuse the same paths in the same words. The suffix test looks at the text of the path
 * alone.
 */
#include "media/input_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "media/utf8_path.h"

namespace media {

bool RegularFileSize(const std::string& path, std::uintmax_t& size, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code failure;
  fs::path file = PathFromUtf8(path);
  fs::file_status status = fs::status(file, failure);
  // Tested before `failure`, which may also be set for a missing file; the other order could then
  // report it as unreachable.
  if (status.type() == fs::file_type::not_found) {
    error = "does not exist";
    return false;
  }
  if (failure) {
    error = "cannot be reached (" + failure.message() + ")";
    return false;
  }
  if (status.type() == fs::file_type::directory) {
    error = "is a directory, not a file";
    return false;
  }
  if (status.type() != fs::file_type::regular) {
    error = "is not a regular file";
    return false;
  }
  size = fs::file_size(file, failure);
  if (failure) {
    error = "cannot be read (" + failure.message() + ")";
    return false;
  }
  return true;
}

bool ReadFileStart(const std::string& path, std::uintmax_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  std::uintmax_t size = 0;
  if (!RegularFileSize(path, size, error)) return false;
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  if (!file) {
    error = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  // The limit caps the allocation too: a 5 MB file read with a limit of 64 takes 64 bytes.
  bytes.resize(static_cast<std::size_t>(std::min(size, limit)));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) {
    error = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  // The file can shrink after its size was taken. Such a short read is no error: the buffer is cut
  // to what arrived.
  auto got = static_cast<std::size_t>(file.gcount());
  bytes.resize(got);
  return true;
}

// Compares the last `n` characters; an empty suffix matches every path. The casts matter because
// tolower is undefined for negative char values, which UTF-8 bytes can be.
bool EndsWithNoCase(const std::string& path, const char* suffix) {
  std::size_t n = std::strlen(suffix);
  if (path.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

}  // namespace media
