#include "media/png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 9;
constexpr int kRgbChannels = 3;

// One zlib stream of the filtered rows at the best level; empty when zlib fails.
std::vector<unsigned char> Deflate(const unsigned char* data, int length, int strategy) {
  z_stream stream{};
  std::vector<unsigned char> out;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kWindowBits, kMemoryLevel, strategy) !=
      Z_OK)
    return out;
  out.resize(deflateBound(&stream, static_cast<uLong>(length)));
  stream.next_in = const_cast<unsigned char*>(data);
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(done ? out.size() - stream.avail_out : 0);
  deflateEnd(&stream);
  return out;
}

// Photographs shrink most with zlib's strategy for filtered data, drawings with its default
// one: both run, the smaller stream is kept.
unsigned char* ZlibCompress(unsigned char* data, int length, int* out_length, int) {
  std::vector<unsigned char> best;
  for (int strategy : {Z_FILTERED, Z_DEFAULT_STRATEGY}) {
    std::vector<unsigned char> stream = Deflate(data, length, strategy);
    if (!stream.empty() && (best.empty() || stream.size() < best.size())) best.swap(stream);
  }
  if (best.empty()) return nullptr;
  auto* out = static_cast<unsigned char*>(std::malloc(best.size()));
  if (!out) return nullptr;
  std::memcpy(out, best.data(), best.size());
  *out_length = static_cast<int>(best.size());
  return out;
}

}  // namespace

// Static: a host that loads the simulated library may carry stb of its own.
#define STBIW_ZLIB_COMPRESS ZlibCompress
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace media {

namespace {

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> EncodePngRgb(const std::uint8_t* rgb, int width, int height) {
  std::vector<std::uint8_t> png;
  if (!stbi_write_png_to_func(Append, &png, width, height, kRgbChannels, rgb, width * kRgbChannels))
    png.clear();
  return png;
}

}  // namespace media
