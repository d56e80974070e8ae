/*
 * Builds a PNG in memory without a compression library. MakeSamplePng fills the raw rows of a
 * gradient, ZlibStored wraps them in a zlib stream without compressing them, and PutChunk frames
 * each part with its length and checksum. The chunks must be appended in the order header, data,
 * end.
 */
#include "tools/sample_png.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tools {
namespace {

// The inversions before and after the loop cancel out between calls, so passing an earlier result
// as crc continues the checksum over further data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data. An empty chunk
// therefore still takes 12 bytes: length, type and checksum at four each.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& raw) {
  constexpr std::size_t kMaxBlock = 65535;
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::size_t offset = 0;
  // The body runs at least once, so empty input still gets a final block. With 70000 bytes, the
  // first block holds 65535 with flag 0 and the second 4465 with flag 1.
  do {
    std::size_t n = std::min(kMaxBlock, raw.size() - offset);
    bool last = offset + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    // Deflate wants the length repeated as its complement: 4465 is 0x1171, written as 71 11 8E EE.
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + n);
    offset += n;
  } while (offset < raw.size());
  // Adler-32 over the uncompressed bytes, which ends a zlib stream. Both sums stay below 65521, so
  // b fits the upper 16 bits.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(out, b << 16 | a);
  return out;
}

}  // namespace

std::vector<std::uint8_t> MakeSamplePng(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> raw;
  raw.reserve(height * (1 + 3 * width));
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (std::uint32_t x = 0; x < width; ++x) {
      // Red grows to the right and blue falls with it. At width 320, x = 319 gives red 254 and
      // blue 1.
      raw.push_back(static_cast<std::uint8_t>(255 * x / width));
      raw.push_back(static_cast<std::uint8_t>(255 * y / height));
      raw.push_back(static_cast<std::uint8_t>(255 - 255 * x / width));
    }
  }
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBe32(header, width);
  PutBe32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", ZlibStored(raw));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace tools
