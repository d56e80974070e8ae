// PNG files of 8-bit RGB pixels, written by stb's PNG writer with zlib's compressor in place of
// its own deflate, which leaves files far larger.
#pragma once

#include <cstdint>
#include <vector>

namespace media {

// The pixels (rows top down, three bytes a pixel) as a PNG: each row's filter chosen by the
// writer, then zlib's best compression. Empty when memory runs out.
std::vector<std::uint8_t> EncodePngRgb(const std::uint8_t* rgb, int width, int height);

}  // namespace media
