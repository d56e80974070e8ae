// GIF through giflib. A still: the first frame at its own size, its transparent colour kept as
// transparency; the logical screen a file declares is not allocated, so a small frame on a huge
// screen costs the frame. An animation: every frame laid on the screen's canvas and disposed of
// as its control block says.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/decode_animation.h"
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

// The graphic control block ahead of a frame: its transparent colour, delay and disposal.
bool ReadExtension(GifFileType* gif, GraphicsControlBlock& control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block) DGifExtensionToGCB(block[0], block + 1, &control);
  while (block)
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  return true;
}

GraphicsControlBlock NoControl() {
  return {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
}

// Where the walk to the next image stopped: at its descriptor, read; at a file cut before the
// next record; at the trailer; at a record that is no picture; at a damaged block.
enum class Walk { Image, Cut, Trailer, NotPicture, Damaged };

// Reads records up to the next image's descriptor, taking the control block ahead of it.
Walk NextImage(GifFileType* gif, GraphicsControlBlock& control) {
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) != GIF_OK) return Walk::Cut;
    if (record == TERMINATE_RECORD_TYPE) return Walk::Trailer;
    if (record == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif, control)) return Walk::Damaged;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) return Walk::NotPicture;
    return DGifGetImageDesc(gif) == GIF_OK ? Walk::Image : Walk::Damaged;
  }
}

constexpr char kNoPicture[] = "is a GIF file without a picture";

// The current frame's pixels laid on `out` (width x height RGBA) with its top-left corner at
// (left, top), cut to it; its transparent pixels leave what lies there. False with `error` when
// the data is cut or damaged.
bool ReadFrame(GifFileType* gif, int transparent, std::uint8_t* out, int width, int height,
               int left, int top, std::string& error) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours || !colours->Colors) {
    error = "is a damaged GIF file (no colour table)";
    return false;
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int start = frame.Interlace ? kPassStart[pass] : 0,
        step = frame.Interlace ? kPassStep[pass] : 1;
    for (int y = start; y < frame.Height; y += step) {
      if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) {
        error = Failure(gif->Error);
        return false;
      }
      int row = top + y;
      if (row < 0 || row >= height) continue;
      for (int x = 0; x < frame.Width; ++x) {
        int column = left + x;
        int index = line[static_cast<std::size_t>(x)];
        if (column < 0 || column >= width || index == transparent) continue;
        std::uint8_t* pixel =
            out + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(column)) *
                      kRgba;
        // An index past the table shows black, as it does in common viewers.
        const GifColorType black{0, 0, 0};
        const GifColorType& colour = index < colours->ColorCount ? colours->Colors[index] : black;
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = kOpaque;
      }
    }
  }
  return true;
}

}  // namespace

#ifndef _WIN32
// Windows decodes still pictures through its imaging component.
DecodeResult DecodeGif(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       DecodedPicture& picture, std::string& error) {
  Source source{file};
  int code = 0;
  Gif gif{DGifOpen(&source, ReadBytes, &code)};
  if (!gif.file) {
    error = Failure(code);
    return DecodeResult::Damaged;
  }
  GraphicsControlBlock control = NoControl();
  switch (NextImage(gif.file, control)) {
    case Walk::Image:
      break;
    case Walk::Trailer:
    case Walk::NotPicture:
      error = kNoPicture;
      return DecodeResult::Damaged;
    case Walk::Cut:
    case Walk::Damaged:
      error = Failure(gif.file->Error);
      return DecodeResult::Damaged;
  }
  const GifImageDesc& frame = gif.file->Image;
  DecodeResult size = CheckDeclaredSize(frame.Width, frame.Height, bounds, error);
  if (size != DecodeResult::Decoded) return size;
  if (!AllocatePixels(picture, frame.Width, frame.Height, kRgba)) {
    error = "cannot be decoded: out of memory";
    return DecodeResult::TooLarge;
  }
  // The frame at its own size, wherever the file places it on its screen.
  if (!ReadFrame(gif.file, control.TransparentColor, picture.pixels.data(), frame.Width,
                 frame.Height, 0, 0, error))
    return DecodeResult::Damaged;
  DropOpaqueAlpha(picture);
  return DecodeResult::Decoded;
}
#endif

DecodeResult AnimateGif(std::span<const std::uint8_t> file, const AnimationBounds& bounds,
                        const FrameSink& sink, std::string& error) {
  Source source{file};
  int code = 0;
  Gif gif{DGifOpen(&source, ReadBytes, &code)};
  if (!gif.file) {
    error = Failure(code);
    return DecodeResult::Damaged;
  }
  GraphicsControlBlock control = NoControl();
  std::vector<std::uint8_t> canvas, saved;
  int width = 0, height = 0, frames = 0;
  long long work = 0;
  for (;;) {
    const Walk walk = NextImage(gif.file, control);
    // A file cut after a whole frame, or without its trailer, plays the frames it holds.
    if ((walk == Walk::Cut || walk == Walk::Trailer) && frames > 0) return DecodeResult::Decoded;
    if (walk == Walk::Trailer || walk == Walk::NotPicture) {
      error = kNoPicture;
      return DecodeResult::Damaged;
    }
    if (walk != Walk::Image) break;
    const GifImageDesc& frame = gif.file->Image;
    if (frames == 0) {
      // The screen's size, or the first frame's where a file declares no screen.
      width = gif.file->SWidth > 0 ? gif.file->SWidth : frame.Width;
      height = gif.file->SHeight > 0 ? gif.file->SHeight : frame.Height;
      DecodeResult size = CheckDeclaredSize(width, height, bounds.canvas, error);
      if (size != DecodeResult::Decoded) return size;
      canvas.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kRgba, 0);
    }
    if (++frames > bounds.maxFrames) {
      error = "has more than " + std::to_string(bounds.maxFrames) + " frames, more than klav plays";
      return DecodeResult::TooLarge;
    }
    work += static_cast<long long>(width) * height;
    if (work > bounds.maxWork) {
      error = "has more frames than klav plays at its size";
      return DecodeResult::TooLarge;
    }
    if (control.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
    const int left = frame.Left, top = frame.Top, right = frame.Left + frame.Width,
              bottom = frame.Top + frame.Height;
    if (!ReadFrame(gif.file, control.TransparentColor, canvas.data(), width, height, left, top,
                   error))
      return DecodeResult::Damaged;
    int delay = control.DelayTime * 10;
    if (!sink(canvas.data(), width, height, delay < kMinFrameDelay ? kDefaultFrameDelay : delay))
      return DecodeResult::Decoded;
    if (control.DisposalMode == DISPOSE_PREVIOUS) canvas.swap(saved);
    if (control.DisposalMode == DISPOSE_BACKGROUND)
      for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
          std::memset(&canvas[(static_cast<std::size_t>(y) * width + x) * kRgba], 0, kRgba);
    control = NoControl();
  }
  error = Failure(gif.file->Error);
  return DecodeResult::Damaged;
}

}  // namespace media
