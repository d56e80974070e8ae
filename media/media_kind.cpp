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

}  // namespace

bool IsAnimatedGif(std::span<const std::uint8_t> file) {
  if (file.size() < kGifHeader + kGifScreenDescriptor ||
      (std::memcmp(file.data(), "GIF87a", kGifHeader) != 0 &&
       std::memcmp(file.data(), "GIF89a", kGifHeader) != 0))
    return false;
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

bool HasPictureName(const std::string& path) {
  for (const char* suffix : kPictureSuffixes)
    if (EndsWithNoCase(path, suffix)) return true;
  return false;
}

}  // namespace media
