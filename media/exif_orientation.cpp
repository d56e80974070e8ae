/*
 * Walks the segments of a JPEG from its start towards the scan data and hands each APP1 payload to
 * a small TIFF reader, which looks for the orientation tag in the first directory. Inside, 0 means
 * that a segment held no usable value, and the walk then goes on to the next one. At the public
 * function every such end becomes 1, so callers need no error path. Nothing is kept between calls.
 */
#include "media/exif_orientation.h"

#include <cstring>

namespace media {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr char kExifHeader[] = "Exif\0";  // six bytes with the terminator
constexpr std::size_t kExifHeaderSize = 6;
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::size_t kIfdEntrySize = 12;
constexpr int kUpright = 1;

// Reads the TIFF structure inside an APP1 segment, in the byte order its header names.
class Tiff {
 public:
  Tiff(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Must hold before other values are trusted: `little()` looks at the first byte alone, and only
  // here are both letters and the magic number checked.
  bool Valid() const {
    if (size_ < 8) return false;
    bool little = data_[0] == 'I' && data_[1] == 'I';
    bool big = data_[0] == 'M' && data_[1] == 'M';
    return (little || big) && U16(2) == kTiffMagic;
  }
  std::uint16_t U16(std::size_t at) const {
    if (at + 2 > size_) return 0;
    return little() ? static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8)
                    : static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
  }
  // Joins two 16-bit reads, the first being the low half in little-endian data: 08 00 00 00 gives
  // a = 8, b = 0 and so 8.
  std::uint32_t U32(std::size_t at) const {
    if (at + 4 > size_) return 0;
    std::uint32_t a = U16(at), b = U16(at + 2);
    return little() ? (b << 16 | a) : (a << 16 | b);
  }
  std::size_t size() const { return size_; }

 private:
  bool little() const { return data_[0] == 'I'; }
  const std::uint8_t* data_;
  std::size_t size_;
};

int OrientationInExif(const std::uint8_t* segment, std::size_t size) {
  if (size < kExifHeaderSize || std::memcmp(segment, kExifHeader, kExifHeaderSize) != 0) return 0;
  Tiff tiff(segment + kExifHeaderSize, size - kExifHeaderSize);
  if (!tiff.Valid()) return 0;
  // The directory's offset counts from the TIFF header, not from the segment or the file.
  std::size_t ifd = tiff.U32(4);
  if (ifd + 2 > tiff.size()) return 0;
  std::size_t entries = tiff.U16(ifd);
  for (std::size_t i = 0; i < entries; ++i) {
    std::size_t entry = ifd + 2 + i * kIfdEntrySize;
    if (entry + kIfdEntrySize > tiff.size()) return 0;
    if (tiff.U16(entry) != kOrientationTag) continue;
    // An entry is tag (2 bytes), type (2), count (4) and value (4). An orientation entry of
    // another type or count ends the search of this segment.
    if (tiff.U16(entry + 2) != kTypeShort || tiff.U32(entry + 4) != 1) return 0;
    // A single short sits in the first two bytes of the value field in either byte order, so a
    // 16-bit read is right for both.
    int value = tiff.U16(entry + 8);
    return value >= 1 && value <= 8 ? value : 0;
  }
  return 0;
}

}  // namespace

int ExifOrientation(std::span<const std::uint8_t> file) {
  if (file.size() < 4 || file[0] != kMarker || file[1] != kStartOfImage) return kUpright;
  std::size_t at = 2;
  while (at + 4 <= file.size()) {
    if (file[at] != kMarker) return kUpright;
    std::uint8_t marker = file[at + 1];
    if (marker == kMarker) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == kStartOfScan || marker == kEndOfImage) return kUpright;
    // The length counts its own two bytes but not the marker's. For FF E1 00 10 it is 16: the
    // payload is 14 bytes from `at + 4`, and the next marker is 18 bytes after this one.
    std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
    if (length < 2 || at + 2 + length > file.size()) return kUpright;
    if (marker == kApp1) {
      int orientation = OrientationInExif(file.data() + at + 4, length - 2);
      if (orientation) return orientation;
    }
    at += 2 + length;
  }
  return kUpright;
}

}  // namespace media
