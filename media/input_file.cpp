/*
 * Path-based shortcuts over InputFile, each opening the file once and closing it on return, plus a
 * suffix test on the name alone.
 */
#include "media/input_file.h"

#include <cctype>
#include <cstring>

namespace media {

bool RegularFileSize(const std::string& path, std::uintmax_t& size, std::string& error) {
  InputFile file;
  if (!file.Open(path, error)) return false;
  size = file.size();
  return true;
}

bool ReadFileStart(const std::string& path, std::uintmax_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  InputFile file;
  // Read appends, so what the caller's vector held must go first.
  bytes.clear();
  return file.Open(path, error) && file.Read(limit, bytes, error);
}

bool EndsWithNoCase(const std::string& path, const char* suffix) {
  std::size_t n = std::strlen(suffix);
  // Keeps path.size() - n below from wrapping around.
  if (path.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

}  // namespace media
