// PNG through libpng's progressive reader: it inflates only as far as the rows it is given
// need, so a stream longer than its header promises costs one row, not the whole stream.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "media/decode_backend.h"

namespace media {

namespace {

// Memory libpng may give one chunk.
constexpr png_alloc_size_t kChunkMemory = 8u << 20;
// Ancillary chunks kept before libpng skips the rest.
constexpr png_uint_32 kChunkCount = 1000;
constexpr int kRgb = 3;
constexpr int kRgba = 4;

// What the callbacks share with the reader. Plain data and pointers only: libpng leaves its
// callbacks and the reader by longjmp.
struct PngRead {
  const DecodeBounds* bounds;
  DecodedPicture* picture;
  std::string* error;
  DecodeResult refusal;  // set by a callback that refuses the picture
  bool ended;
  bool pixelWarning;
  char message[128];
};

void OnError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message);
  png_longjmp(png, 1);
}

// The pixel stream's warnings (more compressed data than the picture needs, or a stream cut
// short) mark a damaged file; the others (a bad ancillary chunk, which libpng skips) do not.
void OnWarning(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  if (std::strstr(message, "IDAT") && !read->pixelWarning) {
    read->pixelWarning = true;
    std::snprintf(read->message, sizeof read->message, "%s", message);
  }
}

// The header is known: refuse a size above the bounds, ask for 8-bit RGB or RGBA, make room.
void OnInfo(png_structp png, png_infop info) {
  auto* read = static_cast<PngRead*>(png_get_progressive_ptr(png));
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  read->refusal = CheckDeclaredSize(width, height, *read->bounds, *read->error);
  if (read->refusal != DecodeResult::Decoded) png_error(png, "refused");
  int type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  if ((channels != kRgb && channels != kRgba) ||
      png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * channels)
    png_error(png, "unexpected row layout");
  if (!AllocatePixels(*read->picture, static_cast<int>(width), static_cast<int>(height),
                      channels)) {
    read->refusal = DecodeResult::TooLarge;
    *read->error = "cannot be decoded: out of memory";
    png_error(png, "out of memory");
  }
}

// Rows of an interlaced picture arrive once per pass; libpng merges each pass into the row.
void OnRow(png_structp png, png_bytep row, png_uint_32 number, int) {
  auto* read = static_cast<PngRead*>(png_get_progressive_ptr(png));
  DecodedPicture& picture = *read->picture;
  if (!row || number >= static_cast<png_uint_32>(picture.height)) return;
  std::size_t stride = static_cast<std::size_t>(picture.width) * picture.channels;
  png_progressive_combine_row(png, picture.pixels.data() + number * stride, row);
}

void OnEnd(png_structp png, png_infop) {
  static_cast<PngRead*>(png_get_progressive_ptr(png))->ended = true;
}

// Everything between setjmp and its longjmp: no object with a destructor lives in this frame.
bool ReadPng(png_structp png, png_infop info, PngRead* read, std::span<const std::uint8_t> file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(png, kChunkMemory);
  png_set_chunk_cache_max(png, kChunkCount);
  // Every ancillary chunk but tRNS, known to libpng or not, is skipped unread: klav uses none,
  // and compressed ones (text, ICC profiles) would each be inflated, 8 MiB at a time. What is
  // left to inflate, the pixels, is bounded by their declared size.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_progressive_read_fn(png, read, OnInfo, OnRow, OnEnd);
  png_process_data(png, info, const_cast<png_bytep>(file.data()), file.size());
  return true;
}

}  // namespace

DecodeResult DecodePng(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       DecodedPicture& picture, std::string& error) {
  PngRead read{&bounds, &picture, &error, DecodeResult::Decoded, false, false, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "cannot be decoded: out of memory";
    return DecodeResult::TooLarge;
  }
  bool read_whole = ReadPng(png, info, &read, file);
  png_destroy_read_struct(&png, &info, nullptr);
  if (read.refusal != DecodeResult::Decoded) return read.refusal;
  if (!read_whole || read.pixelWarning) {
    error = std::string("is a damaged PNG file (") + read.message + ")";
    return DecodeResult::Damaged;
  }
  if (!read.ended) {
    error = "is a truncated PNG file";
    return DecodeResult::Damaged;
  }
  return DecodeResult::Decoded;
}

}  // namespace media
