/*
 * Holds back an unfinished line between calls to Add, so Finish must follow the last one.
 */
#include "media/output_lines.h"

namespace media {

void OutputLines::Add(const char* data, std::size_t size) {
  pending_.append(data, size);
  std::size_t start = 0, end;
  while ((end = pending_.find('\n', start)) != std::string::npos) {
    std::string_view line(pending_.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    onLine_(line);
    start = end + 1;
  }
  // Erased only after the loop, as each view points into pending_; "ab\ncd" leaves "cd".
  pending_.erase(0, start);
}

void OutputLines::Finish() {
  if (!pending_.empty()) onLine_(pending_);
  pending_.clear();
}

}  // namespace media
