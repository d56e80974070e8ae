// The TrueType font klavctl show draws its text in, carried inside klavctl (DejaVu Sans, from
// Debian's fonts-dejavu-core; its licence ships beside klavctl as LICENSE-DejaVu.txt).
#pragma once

#include <cstddef>

namespace show {

extern const unsigned char kFontData[];
extern const std::size_t kFontDataSize;

}  // namespace show
