// BMP, read by us: Debian carries no maintained BMP library, and the common forms are plain
// arrays of pixels. Read: the OS/2 1 and Windows headers (12, 40 to 124 bytes), 1, 4 and 8 bits
// through a palette, 16 and 32 bits through bit masks, 24 bits; bottom-up and top-down. Every
// offset is checked against the file before it is read, the size against the bounds before anything
// is allocated. Refused: run-length and embedded JPEG or PNG data, which modern tools do not write.
#include <algorithm>
#include <bit>

#include "media/decode_backend.h"

namespace media {

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kMasksInHeader = 52;  // sizes from here on carry R, G, B masks
constexpr std::uint32_t kAlphaInHeader = 56;  // ... and an alpha mask
constexpr std::uint32_t kRgbCompression = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
constexpr int kRgb = 3;
constexpr int kRgba = 4;

std::uint32_t U16(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8;
}
std::uint32_t U32(const std::uint8_t* p) {
  return U16(p) | U16(p + 2) << 16;
}

// One channel of a packed pixel: where its mask sits and how wide it is.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t most = 0;  // the largest value of the field

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!mask) return;
    shift = std::countr_zero(mask);
    most = mask >> shift;
  }
  // The field scaled to 0..255; `absent` for a channel without a mask.
  std::uint8_t Of(std::uint32_t pixel, std::uint8_t absent) const {
    if (!mask) return absent;
    return static_cast<std::uint8_t>((((pixel & mask) >> shift) * 255u + most / 2) / most);
  }
  // Masks are runs of bits; a field wider than 16 bits would overflow the scaling.
  bool Valid() const { return !mask || (std::has_single_bit(most + 1) && most <= 0xFFFF); }
};

struct Header {
  long long width = 0;
  long long height = 0;  // positive: rows bottom-up
  std::uint32_t bits = 0;
  std::uint32_t compression = kRgbCompression;
  std::uint32_t colours = 0;  // palette entries; 0 for all a depth allows
  std::size_t paletteAt = 0;
  std::size_t paletteEntry = 4;
  Channel red, green, blue, alpha;
};

bool ReadHeader(std::span<const std::uint8_t> file, Header& h, std::string& error) {
  std::uint32_t size = U32(file.data() + kFileHeader);
  const std::uint8_t* info = file.data() + kFileHeader;
  if (file.size() < kFileHeader + size) {
    error = "is a truncated BMP file";
    return false;
  }
  if (size != kCoreHeader && size < kInfoHeader) {
    error = "is an OS/2 2 BMP file, a form klav does not read";
    return false;
  }
  if (size == kCoreHeader) {
    h.width = U16(info + 4);
    h.height = U16(info + 6);
    h.bits = U16(info + 10);
    h.paletteEntry = 3;
  } else {
    h.width = static_cast<std::int32_t>(U32(info + 4));
    h.height = static_cast<std::int32_t>(U32(info + 8));
    h.bits = U16(info + 14);
    h.compression = U32(info + 16);
    h.colours = U32(info + 32);
  }
  h.paletteAt = kFileHeader + size;
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    // A 40-byte header keeps its masks after it, the longer ones inside.
    std::size_t masks = kFileHeader + kInfoHeader;
    std::size_t count = h.compression == kAlphaBitFields ? 4 : 3;
    if (size == kInfoHeader) h.paletteAt += 4 * count;
    if (size > kInfoHeader && size < kMasksInHeader) {
      error = "is a damaged BMP file (bit masks outside its header)";
      return false;
    }
    if (file.size() < masks + 4 * count) {
      error = "is a truncated BMP file";
      return false;
    }
    h.red = Channel(U32(file.data() + masks));
    h.green = Channel(U32(file.data() + masks + 4));
    h.blue = Channel(U32(file.data() + masks + 8));
    if (count == 4 || size >= kAlphaInHeader) h.alpha = Channel(U32(file.data() + masks + 12));
  } else if (h.compression != kRgbCompression) {
    error = "is a compressed BMP file (run-length, JPEG or PNG inside), a form klav does not read";
    return false;
  } else if (h.bits == 16) {
    h.red = Channel(0x7C00), h.green = Channel(0x03E0), h.blue = Channel(0x001F);
  } else if (h.bits == 32) {
    h.red = Channel(0xFF0000), h.green = Channel(0xFF00), h.blue = Channel(0xFF);
  }
  bool masked = h.compression != kRgbCompression;
  bool depth =
      h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
  if (!depth || (masked && h.bits != 16 && h.bits != 32)) {
    error =
        "is a BMP file of " + std::to_string(h.bits) + " bits a pixel, a form klav does not read";
    return false;
  }
  if (!h.red.Valid() || !h.green.Valid() || !h.blue.Valid() || !h.alpha.Valid()) {
    error = "is a damaged BMP file (bit masks)";
    return false;
  }
  return true;
}

// An alpha mask whose field is zero everywhere is one the writer never filled (common in 32-bit
// files): the picture is opaque.
void ClearAlphaNeverWritten(DecodedPicture& picture) {
  std::uint8_t* p = picture.pixels.data();
  for (std::size_t i = 3; i < picture.pixels.size(); i += kRgba)
    if (p[i] != 0) return;
  for (std::size_t i = 3; i < picture.pixels.size(); i += kRgba) p[i] = 255;
}

}  // namespace

DecodeResult DecodeBmp(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       DecodedPicture& picture, std::string& error) {
  Header h;
  if (!ReadHeader(file, h, error)) return DecodeResult::Damaged;
  bool top_down = h.height < 0;
  long long rows = top_down ? -h.height : h.height;
  DecodeResult size = CheckDeclaredSize(h.width, rows, bounds, error);
  if (size != DecodeResult::Decoded) return size;

  // Rows are padded to four bytes; the pixels start where the file header says.
  std::size_t stride = static_cast<std::size_t>((h.width * h.bits + 31) / 32 * 4);
  std::size_t data = U32(file.data() + 10);
  if (data < h.paletteAt || data > file.size() ||
      (file.size() - data) / stride < static_cast<std::size_t>(rows)) {
    error = data < h.paletteAt ? "is a damaged BMP file (pixels inside its header)"
                               : "is a truncated BMP file";
    return DecodeResult::Damaged;
  }
  std::uint32_t palette_size = 0;
  if (h.bits <= 8) {
    std::uint32_t most = 1u << h.bits;
    palette_size = h.colours == 0 || h.colours > most ? most : h.colours;
    // The palette may hold fewer entries than declared when the pixels start sooner.
    palette_size = std::min<std::size_t>(palette_size, (data - h.paletteAt) / h.paletteEntry);
  }
  int channels = h.alpha.mask ? kRgba : kRgb;
  int width = static_cast<int>(h.width), height = static_cast<int>(rows);
  if (!AllocatePixels(picture, width, height, channels)) {
    error = "cannot be decoded: out of memory";
    return DecodeResult::TooLarge;
  }
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = file.data() + data + static_cast<std::size_t>(y) * stride;
    int to_row = top_down ? y : height - 1 - y;
    std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(to_row) * width * channels;
    for (int x = 0; x < width; ++x, out += channels) {
      if (h.bits <= 8) {
        std::size_t bit = static_cast<std::size_t>(x) * h.bits;
        std::uint32_t index = (row[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
        // An index past the palette shows black.
        if (index >= palette_size) continue;
        const std::uint8_t* entry = file.data() + h.paletteAt + index * h.paletteEntry;
        out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
      } else if (h.bits == 24) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
      } else {
        std::uint32_t p = h.bits == 16 ? U16(row + static_cast<std::size_t>(x) * 2)
                                       : U32(row + static_cast<std::size_t>(x) * 4);
        out[0] = h.red.Of(p, 0), out[1] = h.green.Of(p, 0), out[2] = h.blue.Of(p, 0);
        if (channels == kRgba) out[3] = h.alpha.Of(p, 255);
      }
    }
  }
  if (channels == kRgba) ClearAlphaNeverWritten(picture);
  DropOpaqueAlpha(picture);
  return DecodeResult::Decoded;
}

}  // namespace media
