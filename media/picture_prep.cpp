#include "media/picture_prep.h"

#include <algorithm>
#include <cstring>

#include "media/box_reduce.h"
#include "media/decode.h"
#include "media/exif_orientation.h"
#include "media/input_file.h"
#include "media/media_kind.h"

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace media {

namespace {

// Larger pictures would not fit a 32-bit process's memory while they are decoded.
constexpr long long kMaxPixels = 100'000'000;
constexpr int kRgbaChannels = 4;
constexpr int kAlpha = 3;
// Source pixels (at least) in each direction for every target pixel that the resampling filter
// reads after a reduction by boxes.
constexpr int kFilterShare = 2;
// Enough of a file's start for every signature PictureFormatOf knows.
constexpr std::uintmax_t kSignatureBytes = 32;

// Decoded RGB pixels, read where the decoder left them.
struct Pixels {
  const std::uint8_t* rgb = nullptr;
  int width = 0;
  int height = 0;
};

// Lays RGBA pixels over the background and packs them as RGB in the same buffer: each write
// lands at or before the pixel it reads.
void FlattenInPlace(std::uint8_t* pixels, std::size_t count, Rgb background) {
  const std::uint8_t under[3] = {background.r, background.g, background.b};
  const std::uint8_t* in = pixels;
  std::uint8_t* out = pixels;
  for (std::size_t i = 0; i < count; ++i, in += kRgbaChannels, out += kRgbChannels) {
    unsigned alpha = in[kAlpha];
    for (int c = 0; c < kRgbChannels; ++c)
      out[c] = static_cast<std::uint8_t>((in[c] * alpha + under[c] * (255 - alpha) + 127) / 255);
  }
}

// The stored pixels turned as an EXIF orientation says, so that they stand upright.
Picture Orient(const Picture& in, int orientation) {
  if (orientation <= 1 || orientation > 8) return in;
  bool swaps = orientation >= 5;
  Picture out{swaps ? in.height : in.width, swaps ? in.width : in.height, {}};
  out.rgb.resize(in.rgb.size());
  const int w = in.width, h = in.height;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      std::memcpy(&out.rgb[(static_cast<std::size_t>(y) * out.width + x) * kRgbChannels],
                  &in.rgb[(static_cast<std::size_t>(sy) * w + sx) * kRgbChannels], kRgbChannels);
    }
  }
  return out;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

int Scaled(long long value, long long numerator, long long denominator) {
  return static_cast<int>(std::max(1LL, (value * numerator + denominator / 2) / denominator));
}

// Resamples `from` (a region of the source) onto `to` (a region of the target), in linear light
// or in the encoded values.
void Resample(Pixels source, Rect from, Picture& target, Rect to, bool linearLight) {
  const std::uint8_t* in =
      source.rgb + (static_cast<std::size_t>(from.y) * source.width + from.x) * kRgbChannels;
  std::uint8_t* out =
      target.rgb.data() + (static_cast<std::size_t>(to.y) * target.width + to.x) * kRgbChannels;
  // At the same size any resampling filter only blurs: a drawing made at the panel's size keeps
  // every pixel.
  if (from.width == to.width && from.height == to.height) {
    for (int y = 0; y < to.height; ++y)
      std::memcpy(out + static_cast<std::size_t>(y) * target.width * kRgbChannels,
                  in + static_cast<std::size_t>(y) * source.width * kRgbChannels,
                  static_cast<std::size_t>(to.width) * kRgbChannels);
    return;
  }
  int inWidth = from.width, inHeight = from.height;
  int inStride = source.width * kRgbChannels;
  // Far larger than the target, the picture is first reduced by boxes, so that the filter reads
  // at least kFilterShare source pixels a target pixel, not dozens.
  const int factor =
      std::min(from.width / (kFilterShare * to.width), from.height / (kFilterShare * to.height));
  Picture reduced;
  if (factor >= 2) {
    reduced = ReduceByBoxes(in, from.width, from.height, static_cast<std::size_t>(inStride), factor,
                            linearLight);
    in = reduced.rgb.data();
    inWidth = reduced.width;
    inHeight = reduced.height;
    inStride = reduced.width * kRgbChannels;
  }
  if (!linearLight) {
    stbir_resize_uint8(in, inWidth, inHeight, inStride, out, to.width, to.height,
                       target.width * kRgbChannels, kRgbChannels);
    return;
  }
  stbir_resize_uint8_srgb(in, inWidth, inHeight, inStride, out, to.width, to.height,
                          target.width * kRgbChannels, kRgbChannels, STBIR_ALPHA_CHANNEL_NONE, 0);
}

// The picture at width x height: cropped, letterboxed or stretched as the fit says.
Picture FitTo(Pixels source, int width, int height, Fit fit, Rgb background, bool linearLight) {
  Picture target{width, height, {}};
  target.rgb.resize(static_cast<std::size_t>(width) * height * kRgbChannels);
  for (std::size_t i = 0; i < target.rgb.size(); i += kRgbChannels) {
    target.rgb[i] = background.r;
    target.rgb[i + 1] = background.g;
    target.rgb[i + 2] = background.b;
  }
  Rect whole{0, 0, source.width, source.height};
  Rect full{0, 0, width, height};
  // Compares the aspect ratios without division: is the source wider than the target?
  bool wider =
      static_cast<long long>(source.width) * height > static_cast<long long>(width) * source.height;
  if (fit == Fit::Stretch) {
    Resample(source, whole, target, full, linearLight);
  } else if (fit == Fit::Cover) {
    Rect crop = whole;
    if (wider)
      crop.width = std::min(source.width, Scaled(source.height, width, height));
    else
      crop.height = std::min(source.height, Scaled(source.width, height, width));
    crop.x = (source.width - crop.width) / 2;
    crop.y = (source.height - crop.height) / 2;
    Resample(source, crop, target, full, linearLight);
  } else {
    Rect inner = full;
    if (wider)
      inner.height = std::min(height, Scaled(width, source.height, source.width));
    else
      inner.width = std::min(width, Scaled(height, source.width, source.height));
    inner.x = (width - inner.width) / 2;
    inner.y = (height - inner.height) / 2;
    Resample(source, whole, target, inner, linearLight);
  }
  return target;
}

}  // namespace

bool IsPictureFile(const std::string& path) {
  std::vector<std::uint8_t> start;
  std::string ignored;
  return ReadFileStart(path, kSignatureBytes, start, ignored) &&
         PictureFormatOf(start) != PictureFormat::None;
}

bool PreparePicture(std::span<const std::uint8_t> file, const FitRequest& request,
                    Picture& prepared, std::string& error, DecodeResult* refusal) {
  int orientation = ExifOrientation(file);
  // Fitting first and turning the small result costs less than turning every source pixel; the
  // centred crop and the centred letterbox are the same either way.
  bool swaps = orientation >= 5 && orientation <= 8;
  int width = swaps ? request.height : request.width;
  int height = swaps ? request.width : request.height;
  DecodedPicture decoded;
  DecodeResult result = DecodePicture(file, {kMaxPixels, 0, width, height}, decoded, error);
  if (refusal) *refusal = result;
  if (result != DecodeResult::Decoded) return false;
  if (decoded.channels == kRgbaChannels)
    FlattenInPlace(decoded.pixels.data(), static_cast<std::size_t>(decoded.width) * decoded.height,
                   request.background);
  Pixels flat{decoded.pixels.data(), decoded.width, decoded.height};
  Picture fitted = FitTo(flat, width, height, request.fit, request.background, request.linearLight);
  prepared = Orient(fitted, orientation);
  return true;
}

Picture PreparePixels(const std::uint8_t* pixels, int width, int height, std::size_t stride,
                      int channels, const FitRequest& request) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * kRgbChannels);
  const std::uint8_t under[kRgbChannels] = {request.background.r, request.background.g,
                                            request.background.b};
  std::uint8_t* out = rgb.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, in += channels, out += kRgbChannels) {
      unsigned alpha = channels == kRgbaChannels ? in[kAlpha] : 255;
      for (int c = 0; c < kRgbChannels; ++c)
        out[c] = static_cast<std::uint8_t>((in[c] * alpha + under[c] * (255 - alpha) + 127) / 255);
    }
  }
  return FitTo({rgb.data(), width, height}, request.width, request.height, request.fit,
               request.background, request.linearLight);
}

}  // namespace media
