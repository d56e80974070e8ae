// JPEG through libjpeg-turbo's TurboJPEG API, decoded at the smallest of 1/8, 1/4, 1/2 and the
// stored size whose sides still cover the size asked for: a 12-megapixel photo for a 240x320
// panel is decoded at 1/8, an eighth of the work and a sixty-fourth of the memory.
#include <turbojpeg.h>

#include <algorithm>

#include "media/decode_backend.h"

namespace media {

namespace {

// The coefficients libjpeg-turbo buffers for a whole picture read in several scans
// (progressive files) take two bytes each.
constexpr long long kBytesPerBlock = 64 * 2;
// The blocks all scans together visit: each scan walks every block of its components however
// little it holds, about 11 ns a block, so a 9 KB file of 496 nearly empty scans over 10000x10000
// pixels would cost 9 s. This keeps every accepted picture under a second; a 100-megapixel
// progressive photograph of the usual 10 scans visits 23 million.
constexpr long long kMaxScanBlocks = 64'000'000;
constexpr int kMaxComponents = 256;
constexpr int kBlockSide = 8;
constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr int kRgb = 3;
constexpr int kCmyk = 4;
constexpr int kScaleDenominators[] = {8, 4, 2, 1};

// What the frame header and the scan headers say about the memory and the work a decode needs.
struct Frame {
  bool progressive = false;
  bool buffered = false;  // the whole picture's coefficients are kept while it is read
  long long blocks = 0;   // 8x8 blocks over every component, at their sampling
  int scans = 0;
  long long scanBlocks = 0;  // the blocks each scan visits, summed over the scans
};

bool IsStartOfFrame(std::uint8_t marker) {
  // SOF0 to SOF15 but for DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

long long DivideUp(long long value, long long by) {
  return (value + by - 1) / by;
}

// Where the entropy-coded data that starts at `at` ends: at the next marker but a restart.
std::size_t SkipScanData(std::span<const std::uint8_t> file, std::size_t at) {
  for (; at + 1 < file.size(); ++at) {
    std::uint8_t next = file[at + 1];
    if (file[at] == kMarker && next != 0 && next != kMarker &&
        (next < kFirstRestart || next > kLastRestart))
      return at;
  }
  return file.size();
}

// Walks every marker segment, the frame's and each scan's; false when the file ends or breaks
// before its first scan.
bool ReadFrame(std::span<const std::uint8_t> file, Frame& frame) {
  std::size_t at = 2;
  int components = 0;
  // The blocks of each component by its identifier, as the scans name them.
  long long componentBlocks[kMaxComponents] = {};
  while (at + 4 <= file.size()) {
    if (file[at] != kMarker) break;
    std::uint8_t marker = file[at + 1];
    if (marker == kMarker) {
      ++at;
      continue;
    }
    if (marker == kEndOfImage) break;
    std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
    if (length < 2 || at + 2 + length > file.size()) break;
    const std::uint8_t* body = file.data() + at + 4;
    std::size_t size = length - 2;
    at += 2 + length;
    if (IsStartOfFrame(marker) && components == 0) {
      if (size < 6) return false;
      // SOF2, SOF6, SOF10 and SOF14 are progressive.
      frame.progressive = (marker & 0x03) == 0x02;
      long long height = body[1] << 8 | body[2], width = body[3] << 8 | body[4];
      components = body[5];
      if (components == 0 || size < 6 + 3 * static_cast<std::size_t>(components)) return false;
      int most_h = 1, most_v = 1;
      for (int c = 0; c < components; ++c) {
        most_h = std::max(most_h, body[7 + 3 * c] >> 4);
        most_v = std::max(most_v, body[7 + 3 * c] & 0x0F);
      }
      for (int c = 0; c < components; ++c) {
        long long h = body[7 + 3 * c] >> 4, v = body[7 + 3 * c] & 0x0F;
        long long blocks = DivideUp(DivideUp(width * h, most_h), kBlockSide) *
                           DivideUp(DivideUp(height * v, most_v), kBlockSide);
        componentBlocks[body[6 + 3 * c]] = blocks;
        frame.blocks += blocks;
      }
    } else if (marker == kStartOfScan && components > 0) {
      // A first scan that carries only some components means several scans, all buffered.
      if (frame.scans == 0)
        frame.buffered = frame.progressive || (size >= 1 && body[0] < components);
      ++frame.scans;
      for (std::size_t c = 0; size >= 1 && c < body[0] && 1 + 2 * c < size; ++c)
        frame.scanBlocks += componentBlocks[body[1 + 2 * c]];
      at = SkipScanData(file, at);
    }
  }
  return frame.scans > 0;
}

struct Handle {
  tjhandle handle = tjInitDecompress();
  ~Handle() {
    if (handle) tjDestroy(handle);
  }
};

std::string Failure(tjhandle handle) {
  std::string message = tjGetErrorStr2(handle);
  if (message.find("Premature end") != std::string::npos) return "is a truncated JPEG file";
  return "is a damaged JPEG file (" + message + ")";
}

// The smallest eighth-power scale whose result covers `bounds`' size on both sides.
tjscalingfactor ScaleFor(int width, int height, const DecodeBounds& bounds) {
  for (int denominator : kScaleDenominators) {
    tjscalingfactor factor{1, denominator};
    if (TJSCALED(width, factor) >= bounds.coverWidth &&
        TJSCALED(height, factor) >= bounds.coverHeight)
      return factor;
  }
  return {1, 1};
}

// Adobe's CMYK, stored inverted, as RGB in place.
void CmykToRgb(DecodedPicture& picture) {
  std::uint8_t* p = picture.pixels.data();
  std::size_t out = 0;
  for (std::size_t in = 0; in < picture.pixels.size(); in += kCmyk, out += kRgb) {
    unsigned k = p[in + 3];
    for (int c = 0; c < kRgb; ++c)
      p[out + c] = static_cast<std::uint8_t>((p[in + c] * k + 127) / 255);
  }
  picture.pixels.Shrink(out);
  picture.channels = kRgb;
}

}  // namespace

DecodeResult DecodeJpeg(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                        DecodedPicture& picture, std::string& error) {
  Handle decoder;
  if (!decoder.handle) {
    error = "cannot be decoded: out of memory";
    return DecodeResult::TooLarge;
  }
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(decoder.handle, file.data(), static_cast<unsigned long>(file.size()),
                          &width, &height, &subsampling, &colourspace) != 0) {
    error = Failure(decoder.handle);
    return DecodeResult::Damaged;
  }
  DecodeResult size = CheckDeclaredSize(width, height, bounds, error);
  if (size != DecodeResult::Decoded) return size;
  Frame frame;
  if (!ReadFrame(file, frame)) {
    error = "is a truncated JPEG file";
    return DecodeResult::Damaged;
  }
  if (frame.buffered && frame.blocks * kBytesPerBlock > kDecoderMemory) {
    error = "is a progressive JPEG of " + std::to_string(width) + "x" + std::to_string(height) +
            " pixels, more than klav decodes in " + std::to_string(kDecoderMemory >> 20) + " MB";
    return DecodeResult::TooLarge;
  }
  if (frame.scanBlocks > kMaxScanBlocks) {
    error = "is a JPEG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels in " +
            std::to_string(frame.scans) + " scans, more work than klav gives one picture";
    return DecodeResult::TooLarge;
  }
  tjscalingfactor scale = ScaleFor(width, height, bounds);
  int scaled_width = TJSCALED(width, scale), scaled_height = TJSCALED(height, scale);
  bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
  if (!AllocatePixels(picture, scaled_width, scaled_height, cmyk ? kCmyk : kRgb)) {
    error = "cannot be decoded: out of memory";
    return DecodeResult::TooLarge;
  }
  // A warning (a truncated file, corrupt data) stops the decode: no made-up pixels.
  if (tjDecompress2(decoder.handle, file.data(), static_cast<unsigned long>(file.size()),
                    picture.pixels.data(), scaled_width, 0, scaled_height,
                    cmyk ? TJPF_CMYK : TJPF_RGB, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    error = Failure(decoder.handle);
    return DecodeResult::Damaged;
  }
  if (cmyk) CmykToRgb(picture);
  return DecodeResult::Decoded;
}

}  // namespace media
