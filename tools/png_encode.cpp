// stb's PNG writer with zlib's compressor in place of its own, which leaves files far larger.
#include <zlib.h>

#include <cstdlib>

#include "tools/picture.h"

namespace {

// stb releases the returned buffer with free, so it has to come from malloc. The unnamed last
// argument is stb's compression level, which is ignored in favour of zlib's best. A null result
// makes stb's write fail.
unsigned char* ZlibCompress(unsigned char* data, int length, int* out_length, int) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (!out) return nullptr;
  // Going in, size is the room in the buffer, the worst case from compressBound; coming out, it is
  // the number of bytes really written.
  if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *out_length = static_cast<int>(size);
  return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS ZlibCompress
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace tools {

namespace {

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// Rows are packed without padding, so the stride is width times the channel count. An empty vector
// means the encoding failed.
std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  std::vector<std::uint8_t> png;
  if (!stbi_write_png_to_func(Append, &png, picture.width, picture.height, kRgbChannels,
                              picture.rgb.data(), picture.width * kRgbChannels))
    png.clear();
  return png;
}

}  // namespace tools
