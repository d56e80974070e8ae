#include "media/media_kind.h"

#include <cstring>

#include "media/input_file.h"

namespace media {

namespace {

constexpr std::size_t kGifHeader = 6;
constexpr std::size_t kGifScreenDescriptor = 7;
constexpr std::size_t kGifImageDescriptor = 9;
constexpr std::uint8_t kGifImage = 0x2C;
constexpr std::uint8_t kGifExtension = 0x21;
constexpr std::uint8_t kGifColourTableFlag = 0x80;
constexpr std::uint8_t kGifColourTableBits = 0x07;

const char* const kPictureSuffixes[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga",
                                        ".psd", ".pnm", ".ppm",  ".pgm"};

// Skips a colour table announced by `flags`; false past the end.
bool SkipColourTable(std::span<const std::uint8_t> file, std::size_t& at, std::uint8_t flags) {
  if (flags & kGifColourTableFlag) at += 3u << ((flags & kGifColourTableBits) + 1);
  return at <= file.size();
}

// Skips data sub-blocks up to their terminator; false past the end.
bool SkipSubBlocks(std::span<const std::uint8_t> file, std::size_t& at) {
  while (at < file.size()) {
    std::uint8_t length = file[at++];
    if (length == 0) return true;
    at += length;
  }
  return false;
}

// Starts with `prefix`, `size` bytes long, at `at`.
bool HasBytes(std::span<const std::uint8_t> file, std::size_t at, const char* prefix,
              std::size_t size) {
  return file.size() >= at + size && std::memcmp(file.data() + at, prefix, size) == 0;
}

bool IsGif(std::span<const std::uint8_t> file) {
  return HasBytes(file, 0, "GIF87a", kGifHeader) || HasBytes(file, 0, "GIF89a", kGifHeader);
}

// "BM", then a file header of 14 bytes and an information header of one of the sizes the format
// has had over its versions.
bool IsBmp(std::span<const std::uint8_t> file) {
  constexpr std::size_t kInfoSizeAt = 14;
  constexpr std::uint32_t kInfoSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
  if (!HasBytes(file, 0, "BM", 2) || file.size() < kInfoSizeAt + 4) return false;
  std::uint32_t info = static_cast<std::uint32_t>(file[kInfoSizeAt]) |
                       static_cast<std::uint32_t>(file[kInfoSizeAt + 1]) << 8 |
                       static_cast<std::uint32_t>(file[kInfoSizeAt + 2]) << 16 |
                       static_cast<std::uint32_t>(file[kInfoSizeAt + 3]) << 24;
  for (std::uint32_t size : kInfoSizes)
    if (info == size) return true;
  return false;
}

// "P1" to "P7" (and "PF", "Pf" for floating point) followed by white space.
bool IsPnm(std::span<const std::uint8_t> file) {
  if (file.size() < 3 || file[0] != 'P') return false;
  bool kind = (file[1] >= '1' && file[1] <= '7') || file[1] == 'F' || file[1] == 'f';
  std::uint8_t next = file[2];
  return kind && (next == ' ' || next == '\t' || next == '\n' || next == '\r');
}

}  // namespace

bool IsAnimatedGif(std::span<const std::uint8_t> file) {
  if (file.size() < kGifHeader + kGifScreenDescriptor || !IsGif(file)) return false;
  std::size_t at = kGifHeader + kGifScreenDescriptor;
  if (!SkipColourTable(file, at, file[kGifHeader + 4])) return false;
  int frames = 0;
  while (at < file.size()) {
    std::uint8_t block = file[at++];
    if (block == kGifExtension) {
      if (++at > file.size() || !SkipSubBlocks(file, at)) return false;
    } else if (block == kGifImage) {
      if (at + kGifImageDescriptor > file.size()) return false;
      std::uint8_t flags = file[at + kGifImageDescriptor - 1];
      at += kGifImageDescriptor;
      // The colour table, then the byte of the smallest code size ahead of the image data.
      if (!SkipColourTable(file, at, flags) || ++at > file.size() || !SkipSubBlocks(file, at))
        return false;
      if (++frames > 1) return true;
    } else {
      return false;  // the trailer, or a broken stream
    }
  }
  return false;
}

bool IsMp4(std::span<const std::uint8_t> file) {
  return file.size() >= 8 && std::memcmp(file.data() + 4, "ftyp", 4) == 0;
}

bool HasPictureSignature(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() >= sizeof kPng && std::memcmp(file.data(), kPng, sizeof kPng) == 0) return true;
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) return true;
  if (HasBytes(file, 0, "RIFF", 4) && HasBytes(file, 8, "WEBP", 4)) return true;
  if (HasBytes(file, 0, "II*\0", 4) || HasBytes(file, 0, "MM\0*", 4)) return true;
  if (HasBytes(file, 0, "#?RADIANCE\n", 11) || HasBytes(file, 0, "#?RGBE\n", 7)) return true;
  if (HasBytes(file, 0, "8BPS", 4)) return true;
  return IsBmp(file) || IsPnm(file) || (IsGif(file) && !IsAnimatedGif(file));
}

bool HasPictureName(const std::string& path) {
  for (const char* suffix : kPictureSuffixes)
    if (EndsWithNoCase(path, suffix)) return true;
  return false;
}

}  // namespace media
