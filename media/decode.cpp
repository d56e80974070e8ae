/*
 * Refuses a file on what it declares before a decoder runs, then picks the decoder by the format
 * told from its bytes. DecodePicture empties the result, calls CheckAhead and switches to one
 * backend. The BMP and GIF backends come back here for the helpers: the size check again on the
 * numbers they parsed themselves, then the allocation, then the packing of opaque RGBA. A refusal
 * leaves a sentence in `error` and an empty picture.
 */
#include "media/decode.h"

#include "media/decode_backend.h"
#include "media/media_kind.h"

namespace media {

// The test for empty sides must stay first, since the pixel test divides by `height`. A maxSide of
// 0 lifts the side limit, but a maxPixels of 0 refuses every picture.
DecodeResult CheckDeclaredSize(long long width, long long height, const DecodeBounds& bounds,
                               std::string& error) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) {
    error = "declares an empty picture (" + size + " pixels)";
    return DecodeResult::Damaged;
  }
  if (bounds.maxSide > 0 && (width > bounds.maxSide || height > bounds.maxSide)) {
    error =
        "is " + size + " pixels, more than " + std::to_string(bounds.maxSide) + " pixels a side";
    return DecodeResult::TooLarge;
  }
  // Compared as a division so that no product of two declared sides can overflow.
  if (width > bounds.maxPixels / height) {
    error = "is " + size + " pixels, more than " + std::to_string(bounds.maxPixels / 1'000'000) +
            " megapixels";
    return DecodeResult::TooLarge;
  }
  return DecodeResult::Decoded;
}

bool PixelBuffer::Allocate(std::size_t size) {
  data_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
  // A failed calloc leaves size 0, so loops bounded by size() never touch the null pointer.
  size_ = data_ ? size : 0;
  return data_ != nullptr;
}

bool AllocatePixels(DecodedPicture& picture, int width, int height, int channels) {
  picture.width = width;
  picture.height = height;
  picture.channels = channels;
  // Each factor is widened before multiplying, so the product is not computed in int.
  return picture.pixels.Allocate(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height) *
                                 static_cast<std::size_t>(channels));
}

void DropOpaqueAlpha(DecodedPicture& picture) {
  constexpr int kRgba = 4, kRgb = 3, kAlpha = 3;
  constexpr std::uint8_t kOpaque = 255;
  if (picture.channels != kRgba) return;
  std::uint8_t* p = picture.pixels.data();
  std::size_t size = picture.pixels.size();
  // One pixel that is not fully opaque keeps the whole picture RGBA.
  for (std::size_t i = kAlpha; i < size; i += kRgba)
    if (p[i] != kOpaque) return;
  // Each write lands at or before the byte it reads.
  std::size_t out = 0;
  for (std::size_t in = 0; in < size; in += kRgba, out += kRgb) {
    p[out] = p[in];
    p[out + 1] = p[in + 1];
    p[out + 2] = p[in + 2];
  }
  // Two pixels go from 8 bytes to 6; the block itself is not reallocated.
  picture.pixels.Shrink(out);
  picture.channels = kRgb;
}

DecodeResult CheckAhead(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                        std::string& error) {
  if (IsTruncatedPicture(file)) {
    error = std::string("is a truncated ") + PictureFormatName(PictureFormatOf(file)) + " file";
    return DecodeResult::Damaged;
  }
  long long width = 0, height = 0;
  // A size that cannot be read here is no refusal: the file goes on, and the backend has to check
  // what it parses.
  if (DeclaredPictureSize(file, width, height)) {
    DecodeResult size = CheckDeclaredSize(width, height, bounds, error);
    if (size != DecodeResult::Decoded) return size;
  }
  if (HasOverlongPngStream(file)) {
    error = "is a damaged PNG file (more compressed data than its pixels need)";
    return DecodeResult::Damaged;
  }
  return DecodeResult::Decoded;
}

DecodeResult DecodePicture(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                           DecodedPicture& picture, std::string& error) {
  picture = {};
  PictureFormat format = PictureFormatOf(file);
  DecodeResult ahead = CheckAhead(file, bounds, error);
  if (ahead != DecodeResult::Decoded) return ahead;
  DecodeResult result = DecodeResult::Unsupported;
  switch (format) {
    case PictureFormat::None:
      error = std::string("is not a picture (no ") + kPictureFormatNames + " file)";
      return DecodeResult::NotPicture;
    case PictureFormat::Bmp:
      result = DecodeBmp(file, bounds, picture, error);
      break;
#ifdef _WIN32
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
    case PictureFormat::Gif:
    case PictureFormat::Webp:
    case PictureFormat::Tiff:
      result = DecodeWic(file, bounds, format, picture, error);
      break;
#else
    case PictureFormat::Png:
      result = DecodePng(file, bounds, picture, error);
      break;
    case PictureFormat::Jpeg:
      result = DecodeJpeg(file, bounds, picture, error);
      break;
    case PictureFormat::Gif:
      result = DecodeGif(file, bounds, picture, error);
      break;
    case PictureFormat::Webp:
      result = DecodeWebp(file, bounds, picture, error);
      break;
    // Outside Windows TIFF has no backend and joins the formats refused below.
    case PictureFormat::Tiff:
#endif
    case PictureFormat::Pnm:
    case PictureFormat::Hdr:
    case PictureFormat::Psd:
      error = std::string("is a ") + PictureFormatName(format) +
              " file, a format klav does not read: convert it to PNG or JPEG first";
      return DecodeResult::Unsupported;
  }
  // A backend can fail after allocating, as DecodeGif does on a cut frame, so the partly filled
  // pixels are dropped.
  if (result != DecodeResult::Decoded) picture = {};
  return result;
}

}  // namespace media
