#include "media/media_kind.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

std::uint32_t Le32(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint32_t>(file[at]) | static_cast<std::uint32_t>(file[at + 1]) << 8 |
         static_cast<std::uint32_t>(file[at + 2]) << 16 |
         static_cast<std::uint32_t>(file[at + 3]) << 24;
}

std::uint32_t Be32(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint32_t>(file[at]) << 24 |
         static_cast<std::uint32_t>(file[at + 1]) << 16 |
         static_cast<std::uint32_t>(file[at + 2]) << 8 | static_cast<std::uint32_t>(file[at + 3]);
}

// Chunk by chunk to IEND: length, type, data, CRC.
bool PngReachesEnd(std::span<const std::uint8_t> file) {
  constexpr std::size_t kChunkFrame = 12;
  std::size_t at = 8;
  while (file.size() - at >= kChunkFrame) {
    std::uint32_t length = Be32(file, at);
    if (length > file.size() - at - kChunkFrame) return false;
    if (HasBytes(file, at + 4, "IEND", 4)) return true;
    at += kChunkFrame + length;
  }
  return false;
}

// The IDAT chunks' bytes, up to the end chunk or the end of the file.
unsigned long long PngStreamBytes(std::span<const std::uint8_t> file) {
  constexpr std::size_t kChunkFrame = 12;
  unsigned long long total = 0;
  for (std::size_t at = 8; file.size() - at >= kChunkFrame;) {
    std::uint32_t length = Be32(file, at);
    if (length > file.size() - at - kChunkFrame || HasBytes(file, at + 4, "IEND", 4)) break;
    if (HasBytes(file, at + 4, "IDAT", 4)) total += length;
    at += kChunkFrame + length;
  }
  return total;
}

// Segment by segment to the first scan, then to the end-of-image marker: inside entropy-coded
// data a 0xFF byte is always followed by 0x00 or a restart marker, so FF D9 there is the end.
bool JpegReachesEnd(std::span<const std::uint8_t> file) {
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    std::uint8_t marker = file[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD9) return true;
    std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
    if (marker == 0xDA) {
      for (std::size_t i = at + 2 + length; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xD9) return true;
      return false;
    }
    at += 2 + length;
  }
  return at + 4 <= file.size();  // a broken marker: damaged, for the decoder to say
}

// A GIF's blocks read in order, up to `enough` whole frames: how many were read whole, where the
// first image descriptor begins (0 when none was reached), and whether the file ended inside a
// block or before a frame or the trailer.
struct GifWalk {
  int frames = 0;
  std::size_t firstImage = 0;
  bool cut = false;
};

GifWalk WalkGif(std::span<const std::uint8_t> file, int enough) {
  GifWalk walk;
  std::size_t at = kGifHeader + kGifScreenDescriptor;
  walk.cut = file.size() < at || !SkipColourTable(file, at, file[kGifHeader + 4]);
  while (!walk.cut && walk.frames < enough) {
    if (at >= file.size()) {
      walk.cut = true;
    } else if (std::uint8_t block = file[at++]; block == kGifExtension) {
      walk.cut = ++at > file.size() || !SkipSubBlocks(file, at);
    } else if (block == kGifImage) {
      if (walk.firstImage == 0) walk.firstImage = at;
      if (at + kGifImageDescriptor > file.size()) {
        walk.cut = true;
        break;
      }
      std::uint8_t flags = file[at + kGifImageDescriptor - 1];
      at += kGifImageDescriptor;
      // The colour table, then the byte of the smallest code size ahead of the image data.
      walk.cut =
          !SkipColourTable(file, at, flags) || ++at > file.size() || !SkipSubBlocks(file, at);
      if (!walk.cut) ++walk.frames;
    } else {
      break;  // the trailer, or a broken stream: damaged, for the decoder to say
    }
  }
  return walk;
}

// The pixels start where the file header says and fill |height| rows padded to four bytes.
bool BmpHoldsItsPixels(std::span<const std::uint8_t> file) {
  std::uint32_t info = Le32(file, 14);
  if (info != 12 && info < 40) return true;  // a header the decoder refuses
  if (file.size() < 14 + static_cast<std::size_t>(info)) return false;
  long long width = 0, height = 0, bits = 0;
  if (info == 12) {
    width = file[18] | file[19] << 8;
    height = file[20] | file[21] << 8;
    bits = file[24] | file[25] << 8;
  } else {
    width = static_cast<std::int32_t>(Le32(file, 18));
    height = static_cast<std::int32_t>(Le32(file, 22));
    bits = file[28] | file[29] << 8;
    if (Le32(file, 30) != 0 && Le32(file, 30) != 3 && Le32(file, 30) != 6)
      return true;  // compressed: its size is not the rows'
  }
  if (height < 0) height = -height;
  if (width <= 0 || bits <= 0 || bits > 32) return true;
  unsigned long long stride = static_cast<unsigned long long>((width * bits + 31) / 32 * 4);
  unsigned long long data = Le32(file, 10);
  return data <= file.size() &&
         (file.size() - data) / stride >= static_cast<unsigned long long>(height);
}

std::uint32_t Le16(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint32_t>(file[at]) | static_cast<std::uint32_t>(file[at + 1]) << 8;
}

// The frame header's size: the first start-of-frame segment (C0 to CF but for C4, C8, CC).
bool JpegSize(std::span<const std::uint8_t> file, long long& width, long long& height) {
  std::size_t at = 2;
  while (at + 9 <= file.size() && file[at] == 0xFF) {
    std::uint8_t marker = file[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      height = file[at + 5] << 8 | file[at + 6];
      width = file[at + 7] << 8 | file[at + 8];
      return true;
    }
    if (marker == 0xDA || marker == 0xD9) return false;
    at += 2 + static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
  }
  return false;
}

// The first frame's size, which is what is decoded (never the logical screen, which may be far
// larger): from its image descriptor, or the screen's when the file does not reach one whole.
void GifSize(std::span<const std::uint8_t> file, long long& width, long long& height) {
  width = Le16(file, 6);
  height = Le16(file, 8);
  std::size_t image = WalkGif(file, 1).firstImage;
  if (image == 0 || image + kGifImageDescriptor > file.size()) return;
  width = Le16(file, image + 4);
  height = Le16(file, image + 6);
}

// The lossy frame header, the lossless one, or the extended format's canvas.
bool WebpSize(std::span<const std::uint8_t> file, long long& width, long long& height) {
  constexpr std::size_t kChunk = 12;
  if (HasBytes(file, kChunk, "VP8 ", 4) && file.size() >= 30) {
    width = Le16(file, 26) & 0x3FFF;
    height = Le16(file, 28) & 0x3FFF;
  } else if (HasBytes(file, kChunk, "VP8L", 4) && file.size() >= 25) {
    std::uint32_t bits = Le32(file, 21);
    width = (bits & 0x3FFF) + 1;
    height = ((bits >> 14) & 0x3FFF) + 1;
  } else if (HasBytes(file, kChunk, "VP8X", 4) && file.size() >= 30) {
    // Three bytes each, the last at 29.
    width = (Le16(file, 24) | file[26] << 16) + 1;
    height = (Le16(file, 27) | file[29] << 16) + 1;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool DeclaredPictureSize(std::span<const std::uint8_t> file, long long& width, long long& height) {
  switch (PictureFormatOf(file)) {
    case PictureFormat::Png:
      if (file.size() < 24 || !HasBytes(file, 12, "IHDR", 4)) return false;
      width = Be32(file, 16);
      height = Be32(file, 20);
      return true;
    case PictureFormat::Jpeg:
      return JpegSize(file, width, height);
    case PictureFormat::Gif:
      if (file.size() < kGifHeader + kGifScreenDescriptor) return false;
      GifSize(file, width, height);
      return true;
    case PictureFormat::Bmp:
      if (Le32(file, 14) == 12) {
        if (file.size() < 22) return false;
        width = Le16(file, 18);
        height = Le16(file, 20);
      } else {
        if (file.size() < 26) return false;
        width = static_cast<std::int32_t>(Le32(file, 18));
        height = static_cast<std::int32_t>(Le32(file, 22));
        if (height < 0) height = -height;
      }
      return true;
    case PictureFormat::Webp:
      return WebpSize(file, width, height);
    default:
      return false;
  }
}

bool IsAnimatedGif(std::span<const std::uint8_t> file) {
  return file.size() >= kGifHeader + kGifScreenDescriptor && IsGif(file) &&
         WalkGif(file, 2).frames > 1;
}

bool IsAnimatedWebp(std::span<const std::uint8_t> file) {
  constexpr std::size_t kFlags = 20;
  constexpr std::uint8_t kAnimationFlag = 0x02;
  return PictureFormatOf(file) == PictureFormat::Webp && HasBytes(file, 12, "VP8X", 4) &&
         file.size() > kFlags && (file[kFlags] & kAnimationFlag) != 0;
}

bool IsMp4(std::span<const std::uint8_t> file) {
  return file.size() >= 8 && std::memcmp(file.data() + 4, "ftyp", 4) == 0;
}

PictureFormat PictureFormatOf(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() >= sizeof kPng && std::memcmp(file.data(), kPng, sizeof kPng) == 0)
    return PictureFormat::Png;
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF)
    return PictureFormat::Jpeg;
  if (IsGif(file)) return PictureFormat::Gif;
  if (IsBmp(file)) return PictureFormat::Bmp;
  if (HasBytes(file, 0, "RIFF", 4) && HasBytes(file, 8, "WEBP", 4)) return PictureFormat::Webp;
  if (HasBytes(file, 0, "II*\0", 4) || HasBytes(file, 0, "MM\0*", 4)) return PictureFormat::Tiff;
  if (IsPnm(file)) return PictureFormat::Pnm;
  if (HasBytes(file, 0, "#?RADIANCE\n", 11) || HasBytes(file, 0, "#?RGBE\n", 7))
    return PictureFormat::Hdr;
  if (HasBytes(file, 0, "8BPS", 4)) return PictureFormat::Psd;
  return PictureFormat::None;
}

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png:
      return "PNG";
    case PictureFormat::Jpeg:
      return "JPEG";
    case PictureFormat::Gif:
      return "GIF";
    case PictureFormat::Bmp:
      return "BMP";
    case PictureFormat::Webp:
      return "WebP";
    case PictureFormat::Tiff:
      return "TIFF";
    case PictureFormat::Pnm:
      return "PNM";
    case PictureFormat::Hdr:
      return "Radiance HDR";
    case PictureFormat::Psd:
      return "PSD";
    case PictureFormat::None:
      break;
  }
  return "unknown";
}

bool IsTruncatedPicture(std::span<const std::uint8_t> file) {
  switch (PictureFormatOf(file)) {
    case PictureFormat::Png:
      return !PngReachesEnd(file);
    case PictureFormat::Jpeg:
      return !JpegReachesEnd(file);
    case PictureFormat::Gif:
      return WalkGif(file, 1).cut;
    case PictureFormat::Bmp:
      return !BmpHoldsItsPixels(file);
    case PictureFormat::Webp:
      return file.size() - 8 < Le32(file, 4);
    default:
      return false;
  }
}

bool HasOverlongPngStream(std::span<const std::uint8_t> file) {
  constexpr std::size_t kHeaderEnd = 8 + 8 + 13;
  if (PictureFormatOf(file) != PictureFormat::Png || file.size() < kHeaderEnd ||
      !HasBytes(file, 12, "IHDR", 4))
    return false;
  unsigned long long width = Be32(file, 16), height = Be32(file, 20);
  unsigned depth = file[24], type = file[25];
  static constexpr unsigned kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  unsigned channels = type < std::size(kChannels) ? kChannels[type] : 0;
  if (!channels || !depth || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
  // Each row is a filter byte and its pixels; interlacing adds at most a filter byte a row for
  // each of its seven passes. A quarter more and a margin cover any sane encoder's overhead.
  unsigned long long row = 1 + (width * channels * depth + 7) / 8;
  // A size past any bound: the size check refuses it, not this one.
  if (height && row > (1ull << 62) / height) return false;
  unsigned long long raw = height * row + 7 * (height + 1);
  return PngStreamBytes(file) > raw + raw / 4 + (64u << 10);
}

bool HasPictureSignature(std::span<const std::uint8_t> file) {
  PictureFormat format = PictureFormatOf(file);
  return format != PictureFormat::None && !(format == PictureFormat::Gif && IsAnimatedGif(file));
}

bool HasPictureName(const std::string& path) {
  for (const char* suffix : kPictureSuffixes)
    if (EndsWithNoCase(path, suffix)) return true;
  return false;
}

}  // namespace media
