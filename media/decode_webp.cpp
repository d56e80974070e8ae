// A still WebP through libwebp, decoded straight into our buffer; an animated one is a clip.
#include <webp/decode.h>

#include "media/decode_backend.h"

namespace media {

namespace {

constexpr int kRgb = 3;
constexpr int kRgba = 4;

}  // namespace

DecodeResult DecodeWebp(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                        DecodedPicture& picture, std::string& error) {
  WebPDecoderConfig config;
  // This call also resets the whole config, so it must come before any field of it is read or set.
  // It fails when the libwebp linked in has a different decoder ABI from the header compiled
  // against.
  if (!WebPInitDecoderConfig(&config)) {
    error = "cannot be decoded: the WebP decoder does not match its header";
    return DecodeResult::Damaged;
  }
  // Reads only the header into `config.input`, so the animation and size checks below run before
  // any pixel memory is taken.
  VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &config.input);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
    error = "is a truncated WebP file";
    return DecodeResult::Damaged;
  }
  if (status != VP8_STATUS_OK) {
    error = "is a damaged WebP file";
    return DecodeResult::Damaged;
  }
  if (config.input.has_animation) {
    error = "is an animated WebP file, which klav does not read";
    return DecodeResult::Unsupported;
  }
  DecodeResult size = CheckDeclaredSize(config.input.width, config.input.height, bounds, error);
  if (size != DecodeResult::Decoded) return size;
  int channels = config.input.has_alpha ? kRgba : kRgb;
  if (!AllocatePixels(picture, config.input.width, config.input.height, channels)) {
    error = "cannot be decoded: out of memory";
    return DecodeResult::TooLarge;
  }
  // With external memory set, libwebp writes its rows straight into `picture.pixels`. The stride
  // is in bytes: a picture 100 pixels wide with alpha has rows of 400.
  config.output.colorspace = channels == kRgba ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = picture.pixels.data();
  config.output.u.RGBA.stride = config.input.width * channels;
  config.output.u.RGBA.size = picture.pixels.size();
  status = WebPDecode(file.data(), file.size(), &config);
  // Runs before the status is looked at, so success and failure both pass through it. External
  // memory is not libwebp's to free, so the pixels stay with `picture`.
  WebPFreeDecBuffer(&config.output);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
    error = "is a truncated WebP file";
    return DecodeResult::Damaged;
  }
  if (status != VP8_STATUS_OK) {
    error = "is a damaged WebP file";
    return DecodeResult::Damaged;
  }
  DropOpaqueAlpha(picture);
  return DecodeResult::Decoded;
}

}  // namespace media
