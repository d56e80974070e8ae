/*
 * Works byte by byte in a copy, so the result is as long as `text`, and UTF-8 bytes from 0x80 up
 * pass unchanged.
 */
#include "show/values/name_part.h"

namespace show {

namespace {
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
}  // namespace

std::string NamePart(std::string_view text, bool keep_dots) {
  std::string part(text);
  for (char& c : part) {
    // A signed char above 0x7f would compare as negative and be taken for a control character.
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < kFirstPrintable || byte == kDelete;
    if (control || c == '{' || c == '}' || c == '|' || c == ':' || (c == '.' && !keep_dots)) {
      c = '_';
    }
  }
  return part;
}

}  // namespace show
