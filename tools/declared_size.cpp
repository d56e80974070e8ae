/*
 * Recognises a picture format by its first bytes and reads the size from the place that format
 * keeps it. PNG, GIF and BMP have it at fixed offsets, while a JPEG must be walked segment by
 * segment up to its frame header. The byte readers check no bounds themselves, so each caller
 * compares the file's length with the last byte it needs first.
 */
#include "tools/declared_size.h"

#include <cstdint>
#include <cstdlib>

namespace tools {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The IHDR chunk follows the signature: length, type, then width and height, big-endian.
constexpr std::size_t kPngWidthOffset = 16;
constexpr std::size_t kGifWidthOffset = 6;
// BITMAPINFOHEADER after the 14-byte file header; a negative height means rows top down.
constexpr std::size_t kBmpWidthOffset = 18;
constexpr std::uint8_t kJpegMarker = 0xFF;
constexpr std::uint8_t kJpegStart = 0xD8;

// Most significant byte first: 00 00 01 E0 gives 480. The bytes are widened to unsigned before
// shifting, since a high byte of 0x80 or more would overflow an int.
std::uint32_t Big32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint16_t Big16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint16_t Little16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Assembled unsigned and then converted, so a height stored as a negative number keeps its sign.
std::int32_t Little32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
                                   std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24);
}

bool StartsWith(std::span<const std::uint8_t> file, std::span<const std::uint8_t> prefix) {
  if (file.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (file[i] != prefix[i]) return false;
  return true;
}

// A start-of-frame marker: C0 to CF but for C4 (Huffman tables), C8 (reserved), CC (arithmetic).
bool IsFrameStart(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<DeclaredSize> JpegSize(std::span<const std::uint8_t> file) {
  // Starts behind the two-byte start marker that the caller has already matched.
  std::size_t at = 2;
  while (at + 4 <= file.size()) {
    if (file[at] != kJpegMarker) return std::nullopt;
    std::uint8_t marker = file[at + 1];
    // Fill bytes before a marker.
    if (marker == kJpegMarker) {
      ++at;
      continue;
    }
    std::uint16_t length = Big16(file, at + 2);
    if (length < 2) return std::nullopt;
    // Segment: length (2), precision (1), height (2), width (2).
    if (IsFrameStart(marker)) {
      if (at + 9 > file.size()) return std::nullopt;
      // The height is stored before the width, hence the swapped offsets.
      return DeclaredSize{Big16(file, at + 7), Big16(file, at + 5)};
    }
    // The length counts its own two bytes but not the marker's. A segment at 2 with length 16 thus
    // puts the next marker at 20.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DeclaredSize> DeclaredPictureSize(std::span<const std::uint8_t> file) {
  if (StartsWith(file, kPngSignature)) {
    if (file.size() < kPngWidthOffset + 8) return std::nullopt;
    // PNG limits both sizes to 31 bits; masking the top bit keeps the values from turning negative
    // as int.
    return DeclaredSize{static_cast<int>(Big32(file, kPngWidthOffset) & 0x7FFFFFFF),
                        static_cast<int>(Big32(file, kPngWidthOffset + 4) & 0x7FFFFFFF)};
  }
  if (file.size() >= 2 && file[0] == kJpegMarker && file[1] == kJpegStart) return JpegSize(file);
  if (file.size() >= kGifWidthOffset + 4 && file[0] == 'G' && file[1] == 'I' && file[2] == 'F')
    return DeclaredSize{Little16(file, kGifWidthOffset), Little16(file, kGifWidthOffset + 2)};
  if (file.size() >= kBmpWidthOffset + 8 && file[0] == 'B' && file[1] == 'M') {
    std::int64_t width = Little32(file, kBmpWidthOffset);
    std::int64_t height = Little32(file, kBmpWidthOffset + 4);
    // INT32_MIN is refused because its absolute value does not fit the int returned.
    if (width <= 0 || height == INT32_MIN) return std::nullopt;
    return DeclaredSize{static_cast<int>(width), static_cast<int>(std::llabs(height))};
  }
  return std::nullopt;
}

}  // namespace tools
