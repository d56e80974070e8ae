#include "show/values/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/descriptor.h"
#include "show/values/text_scan.h"

namespace show {

using common::Descriptor;

namespace {

// Most files fit at once; larger ones double the buffer up to their limit.
constexpr std::size_t kFirstChunk = 16 * 1024;

}  // namespace

std::optional<FileText> ReadBoundedFile(const std::filesystem::path& path, std::size_t limit) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat status {};
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;

  // /proc and /sys report a size of 0 or one page whatever they hold: read until the end,
  // growing the buffer as the text does, one byte past the limit to tell a longer file.
  FileText result;
  std::size_t filled = 0;
  std::size_t capacity = std::min(limit + 1, kFirstChunk);
  while (true) {
    result.text.resize(capacity);
    const ssize_t got = read(file.get(), result.text.data() + filled, capacity - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled == limit + 1) break;
    if (filled == capacity) capacity = std::min(limit + 1, capacity * 2);
  }
  result.whole = filled <= limit;
  result.text.resize(result.whole ? filled : limit);
  return result;
}

std::optional<std::string> ReadAttribute(const std::filesystem::path& path) {
  std::optional<FileText> file = ReadBoundedFile(path, kAttributeLimit);
  // An attribute longer than a page is no attribute: its text cut short would be a wrong one.
  if (!file || !file->whole) return std::nullopt;
  const std::string_view text = Trim(file->text);
  // A NUL byte means a binary file, not an attribute's text.
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  // Stepped with an error code: the range-for's step would throw.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace show
