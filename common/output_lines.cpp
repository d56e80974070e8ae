/*
 * Gathers bytes in pending_ until a line break, the size bound or Finish() completes a line, which
 * Pass() then counts and hands to the callback.
 */
#include "common/output_lines.h"

#include <algorithm>
#include <cstring>

namespace common {

void OutputLines::Pass(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++count_;
  onLine_(line);
}

void OutputLines::Add(const char* data, std::size_t size) {
  while (size > 0) {
    const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
    std::size_t piece = end ? static_cast<std::size_t>(end - data) : size;
    std::size_t room = kMaxOutputLine - pending_.size();
    // Without a break, a piece that exactly fills the room goes out at once, so pending_ stays
    // below kMaxOutputLine between rounds and room is never zero.
    if (piece > room || (!end && piece == room)) {
      // The line fills the bound: its first bytes go on as a line of their own.
      pending_.append(data, room);
      Pass(pending_);
      pending_.clear();
      data += room;
      size -= room;
      continue;
    }
    pending_.append(data, piece);
    if (!end) return;
    Pass(pending_);
    pending_.clear();
    data += piece + 1;
    size -= piece + 1;
  }
}

void OutputLines::Finish() {
  if (!pending_.empty()) Pass(pending_);
  pending_.clear();
}

}  // namespace common
