// A still GIF through giflib: the first frame at its own size, its transparent colour kept as
// transparency. The logical screen a file declares is not allocated: a small frame on a huge
// screen costs the frame.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/decode_backend.h"

namespace media {

namespace {

constexpr int kRgba = 4;
constexpr std::uint8_t kOpaque = 255;
// Interlaced rows come in four passes: where each starts and how far apart its rows lie.
constexpr int kPassStart[] = {0, 4, 2, 1};
constexpr int kPassStep[] = {8, 8, 4, 2};

// The read position of giflib's input callback. `at` grows only by what was copied, so it never
// passes the end of the file and the subtraction in ReadBytes cannot wrap.
struct Source {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

// Hands giflib the next bytes of the span. Near the end it copies what is left and returns that
// smaller count: with 10 bytes left and 16 wanted it returns 10, which giflib takes as a failed
// read and Failure words as truncation.
int ReadBytes(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<Source*>(gif->UserData);
  std::size_t left = source->file.size() - source->at;
  std::size_t count = std::min(left, static_cast<std::size_t>(std::max(wanted, 0)));
  std::memcpy(into, source->file.data() + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

// Closes the giflib handle on every way out of DecodeGif; a null handle, from a failed open, is
// left alone.
struct Gif {
  GifFileType* file = nullptr;
  ~Gif() {
    int ignored;
    if (file) DGifCloseFile(file, &ignored);
  }
};

std::string Failure(int code) {
  if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
    return "is a truncated GIF file";
  // GifErrorString gives null for a code it does not know, and a std::string must not be built
  // from null.
  const char* reason = GifErrorString(code);
  return std::string("is a damaged GIF file (") + (reason ? reason : "unknown error") + ")";
}

// The graphic control block ahead of the first frame names its transparent colour.
bool SkipExtension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  // An extension without data gives a null block. Otherwise block[0] is the length and the data
  // follows it, hence the two arguments below.
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock control;
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
      transparent = control.TransparentColor;
  }
  // The remaining sub-blocks must be read up to the null that ends them, or the next record type
  // would be read from the middle of extension data.
  while (block)
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  return true;
}

}  // namespace

DecodeResult DecodeGif(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       DecodedPicture& picture, std::string& error) {
  Source source{file};
  int code = 0;
  // Opening already reads the file's signature and screen through ReadBytes, so `source` must be
  // ready before it and outlive `gif`. A failure leaves no handle to ask, so its reason comes back
  // in `code`.
  Gif gif{DGifOpen(&source, ReadBytes, &code)};
  if (!gif.file) {
    error = Failure(code);
    return DecodeResult::Damaged;
  }
  // This value is -1, which no pixel index of 0 to 255 equals.
  int transparent = NO_TRANSPARENT_COLOR;
  // Passes over extensions until the first image, which returns from inside the loop. Each break
  // follows a failed giflib call, whose reason is read after the loop.
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.file, &record) != GIF_OK) break;
    if (record == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif.file, transparent)) break;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) {
      error = "is a GIF file without a picture";
      return DecodeResult::Damaged;
    }
    if (DGifGetImageDesc(gif.file) != GIF_OK) break;
    const GifImageDesc& frame = gif.file->Image;
    DecodeResult size = CheckDeclaredSize(frame.Width, frame.Height, bounds, error);
    if (size != DecodeResult::Decoded) return size;
    // A frame's own colour table takes precedence over the file's shared one.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif.file->SColorMap;
    if (!colours || !colours->Colors) {
      error = "is a damaged GIF file (no colour table)";
      return DecodeResult::Damaged;
    }
    if (!AllocatePixels(picture, frame.Width, frame.Height, kRgba)) {
      error = "cannot be decoded: out of memory";
      return DecodeResult::TooLarge;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    const int passes = frame.Interlace ? 4 : 1;
    // Pixel rows come in stored order and are written to their true place. An interlaced frame 10
    // rows high fills 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each row once.
    for (int pass = 0; pass < passes; ++pass) {
      int start = frame.Interlace ? kPassStart[pass] : 0,
          step = frame.Interlace ? kPassStep[pass] : 1;
      for (int y = start; y < frame.Height; y += step) {
        if (DGifGetLine(gif.file, line.data(), frame.Width) != GIF_OK) {
          error = Failure(gif.file->Error);
          return DecodeResult::Damaged;
        }
        std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) *
                                                        static_cast<std::size_t>(frame.Width) *
                                                        kRgba;
        for (int x = 0; x < frame.Width; ++x, out += kRgba) {
          int index = line[static_cast<std::size_t>(x)];
          // An index past the table shows black, as it does in common viewers.
          if (index == transparent || index >= colours->ColorCount) {
            // Only alpha is written, as the fresh buffer's colour bytes are already zero. With 4
            // colours and transparent index 7, a 7 becomes clear and a 5 opaque black.
            out[3] = index == transparent ? 0 : kOpaque;
            continue;
          }
          const GifColorType& colour = colours->Colors[index];
          out[0] = colour.Red;
          out[1] = colour.Green;
          out[2] = colour.Blue;
          out[3] = kOpaque;
        }
      }
    }
    // Runs after the last row, since one clear pixel anywhere keeps the alpha channel.
    DropOpaqueAlpha(picture);
    return DecodeResult::Decoded;
  }
  error = Failure(gif.file->Error);
  return DecodeResult::Damaged;
}

}  // namespace media
