// The width and height a picture file declares in its header, read without decoding it: what
// `upload --raw` compares with the panel's size before it sends the file as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tools {

struct DeclaredSize {
  int width = 0;
  int height = 0;
};

// The size a PNG, JPEG, GIF or BMP header declares; nothing for another format or a header cut
// short.
std::optional<DeclaredSize> DeclaredPictureSize(std::span<const std::uint8_t> file);

}  // namespace tools
