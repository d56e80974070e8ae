// The faces carried inside klavctl, embedded at build time: show/CMakeLists.txt writes the table
// from its list of faces, show/embed_file.cmake each face's bytes (Debian's DejaVu family, whose
// licence ships beside klavctl as LICENSE-DejaVu.txt).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace show {

struct CarriedFace {
  std::string_view name;
  const unsigned char* data;
  std::size_t size;
};

// The default face first.
std::span<const CarriedFace> CarriedFaces();

}  // namespace show
