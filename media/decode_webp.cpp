// WebP through libwebp: a still decoded straight into our buffer, an animation through its
// demuxer's animation decoder, which composites each frame on the canvas. A still larger than the
// size asked for is decoded scaled down to the smallest size that still covers it: libwebp then
// keeps a few rows at the stored width, not the whole stored picture.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "media/decode_animation.h"
#include "media/decode_backend.h"

namespace media {

#ifndef _WIN32
// Windows decodes still pictures through its imaging component.
namespace {

constexpr int kRgb = 3;
constexpr int kRgba = 4;
// What libwebp keeps of the whole stored picture however small the size asked for: a lossless
// picture's colours (its back references reach anywhere before), or a lossy one's alpha plane
// and the lossless stream it is coded in.
constexpr int kLosslessFormat = 2;
constexpr long long kLosslessBytesPerPixel = 4;
constexpr long long kAlphaBytesPerPixel = 2;

// The smallest size of the stored picture's shape whose sides both cover the bounds' size, or
// the stored size when it is no larger.
void ScaledSize(int width, int height, const DecodeBounds& bounds, int& scaledWidth,
                int& scaledHeight) {
  scaledWidth = width;
  scaledHeight = height;
  if (bounds.coverWidth <= 0 || bounds.coverHeight <= 0) return;
  double scale = std::max(static_cast<double>(bounds.coverWidth) / width,
                          static_cast<double>(bounds.coverHeight) / height);
  if (scale >= 1) return;
  scaledWidth = std::clamp(static_cast<int>(std::ceil(width * scale)), 1, width);
  scaledHeight = std::clamp(static_cast<int>(std::ceil(height * scale)), 1, height);
}

}  // namespace

DecodeResult DecodeWebp(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                        DecodedPicture& picture, std::string& error) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    error = "cannot be decoded: the WebP decoder does not match its header";
    return DecodeResult::Damaged;
  }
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
  long long kept = static_cast<long long>(config.input.width) * config.input.height *
                   (config.input.format == kLosslessFormat ? kLosslessBytesPerPixel
                    : config.input.has_alpha               ? kAlphaBytesPerPixel
                                                           : 0);
  if (kept > kDecoderMemory) {
    error = std::string("is a ") +
            (config.input.format == kLosslessFormat ? "lossless" : "transparent") + " WebP of " +
            std::to_string(config.input.width) + "x" + std::to_string(config.input.height) +
            " pixels, more than klav decodes in " + std::to_string(kDecoderMemory >> 20) + " MB";
    return DecodeResult::TooLarge;
  }
  int channels = config.input.has_alpha ? kRgba : kRgb;
  int width = 0, height = 0;
  ScaledSize(config.input.width, config.input.height, bounds, width, height);
  if (width != config.input.width || height != config.input.height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  if (!AllocatePixels(picture, width, height, channels)) {
    error = "cannot be decoded: out of memory";
    return DecodeResult::TooLarge;
  }
  // A lossy picture's filtering runs beside its decoding in a second thread.
  config.options.use_threads = 1;
  config.output.colorspace = channels == kRgba ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = picture.pixels.data();
  config.output.u.RGBA.stride = width * channels;
  config.output.u.RGBA.size = picture.pixels.size();
  status = WebPDecode(file.data(), file.size(), &config);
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
#endif

DecodeResult AnimateWebp(std::span<const std::uint8_t> file, const AnimationBounds& bounds,
                         const FrameSink& sink, std::string& error) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) {
    error = "cannot be decoded: the WebP decoder does not match its header";
    return DecodeResult::Damaged;
  }
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{file.data(), file.size()};
  // The caller checked the canvas's declared size, which the decoder allocates at once.
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
      WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
    error = "is a damaged WebP file";
    return DecodeResult::Damaged;
  }
  const int width = static_cast<int>(info.canvas_width),
            height = static_cast<int>(info.canvas_height);
  DecodeResult size = CheckDeclaredSize(width, height, bounds.canvas, error);
  if (size != DecodeResult::Decoded) return size;
  if (info.frame_count > static_cast<std::uint32_t>(bounds.maxFrames)) {
    error = "has more than " + std::to_string(bounds.maxFrames) + " frames, more than klav plays";
    return DecodeResult::TooLarge;
  }
  if (static_cast<long long>(info.frame_count) * width * height > bounds.maxWork) {
    error = "has more frames than klav plays at its size";
    return DecodeResult::TooLarge;
  }
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t* pixels = nullptr;
    int ends = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &ends)) {
      error = "is a damaged WebP file";
      return DecodeResult::Damaged;
    }
    // Each frame's time stamp is when it ends.
    int delay = ends - previous;
    previous = ends;
    if (!sink(pixels, width, height, delay < kMinFrameDelay ? kDefaultFrameDelay : delay)) break;
  }
  return DecodeResult::Decoded;
}

}  // namespace media
