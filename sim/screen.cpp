#include "sim/screen.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// stb's PNG writer compresses through zlib: its own deflate makes much larger files.
unsigned char* Compress(unsigned char* data, int length, int* outLength, int quality) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (out && compress2(out, &size, data, static_cast<uLong>(length),
                       std::clamp(quality, 1, Z_BEST_COMPRESSION)) != Z_OK) {
    std::free(out);
    out = nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}

}  // namespace

// Kept inside the library: a host may carry stb of its own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_STATIC
#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO
// The decoder's failure reason as a plain global: the thread-local one, in a library a host loads
// at run time, makes the leak checker crash while it walks the thread's dynamic storage.
#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ZLIB_COMPRESS Compress
// stb's decoder, inlined by the cross compiler, trips a flow warning inside stb itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb/stb_easy_font.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace sim {
namespace {

constexpr std::uint8_t kCardColour[3] = {0x1E, 0x22, 0x2A};
constexpr std::uint8_t kTextColour[3] = {0xFF, 0xFF, 0xFF};
constexpr int kTextScale = 2;
constexpr int kLineHeight = 12;
// stb_easy_font's quads: x, y, z as floats, then a colour, four vertices a quad.
constexpr int kVertexBytes = 16;
constexpr int kQuadBytes = 4 * kVertexBytes;
constexpr int kBytesPerCharacter = 270;
// The largest side of a picture that the glass decodes; it crops anything above its own size.
constexpr int kLargestPictureSide = 4096;

struct Vertex {
  float x, y, z;
  std::uint8_t colour[4];
};
static_assert(sizeof(Vertex) == kVertexBytes);

// Offset of a pixel in rows of `width` pixels of `channels` bytes.
std::size_t PixelAt(int x, int y, int width, int channels) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)) *
         static_cast<std::size_t>(channels);
}

}  // namespace

Glass::Glass() : rgb_(std::size_t{kGlassWidth} * kGlassHeight * 3, 0) {}

void Glass::Fill(int x0, int y0, int x1, int y1, const std::uint8_t* rgb) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, kGlassWidth);
  y1 = std::min(y1, kGlassHeight);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) std::copy_n(rgb, 3, &rgb_[PixelAt(x, y, kGlassWidth, 3)]);
}

Glass::Shown Glass::ShowPicture(std::span<const std::uint8_t> file, std::uint32_t direction) {
  int width, height, channels;
  // A small file may declare a huge picture: its size decides before any pixel is decoded.
  if (!stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &width, &height,
                             &channels))
    return Shown::NoPicture;
  if (width > kLargestPictureSide || height > kLargestPictureSide) return Shown::TooLarge;
  stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                          &height, &channels, 4);
  if (!pixels) return Shown::NoPicture;
  std::fill(rgb_.begin(), rgb_.end(), std::uint8_t{0});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int gx = x, gy = y;
      if (direction == 90) {
        gx = height - 1 - y;
        gy = x;
      } else if (direction == 180) {
        gx = width - 1 - x;
        gy = height - 1 - y;
      } else if (direction == 270) {
        gx = y;
        gy = width - 1 - x;
      }
      if (gx >= kGlassWidth || gy >= kGlassHeight) continue;
      const stbi_uc* p = pixels + PixelAt(x, y, width, 4);
      std::uint8_t* g = &rgb_[PixelAt(gx, gy, kGlassWidth, 3)];
      // Transparent parts show the black of an unlit glass.
      for (int c = 0; c < 3; ++c) g[c] = static_cast<std::uint8_t>((p[c] * p[3] + 127) / 255);
    }
  }
  stbi_image_free(pixels);
  return Shown::Picture;
}

void Glass::ShowCard(std::string_view text) {
  Fill(0, 0, kGlassWidth, kGlassHeight, kCardColour);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string& line = lines.emplace_back(text.substr(start, end - start));
    // The font has glyphs for printable ASCII only.
    for (char& c : line)
      if (c < ' ' || c > '~') c = '?';
    start = end + 1;
  }
  int top = (kGlassHeight - static_cast<int>(lines.size()) * kLineHeight * kTextScale) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    std::vector<char> quads(line.size() * kBytesPerCharacter + kQuadBytes);
    int count = stb_easy_font_print(0, 0, line.data(), nullptr, quads.data(),
                                    static_cast<int>(quads.size()));
    int left = (kGlassWidth - stb_easy_font_width(line.data()) * kTextScale) / 2;
    int lineTop = top + static_cast<int>(i) * kLineHeight * kTextScale;
    for (int q = 0; q < count; ++q) {
      const auto* corner = reinterpret_cast<const Vertex*>(quads.data() + q * kQuadBytes);
      Fill(left + static_cast<int>(corner[0].x) * kTextScale,
           lineTop + static_cast<int>(corner[0].y) * kTextScale,
           left + static_cast<int>(corner[2].x) * kTextScale,
           lineTop + static_cast<int>(corner[2].y) * kTextScale, kTextColour);
    }
  }
}

std::vector<std::uint8_t> Glass::Png() const {
  std::vector<std::uint8_t> png;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, kGlassWidth, kGlassHeight, 3, rgb_.data(),
                              kGlassWidth * 3))
    png.clear();
  return png;
}

}  // namespace sim
