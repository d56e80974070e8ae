// What a file holds, told from its bytes, so that a misnamed file goes the right way.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace media {

// A GIF with more than one frame: a clip, not a picture.
bool IsAnimatedGif(std::span<const std::uint8_t> file);

// A WebP whose extended header announces an animation.
bool IsAnimatedWebp(std::span<const std::uint8_t> file);

// An MP4 (an ISO media file with its 'ftyp' box first), the form the panel plays.
bool IsMp4(std::span<const std::uint8_t> file);

// The picture format a file's first bytes announce.
enum class PictureFormat { None, Png, Jpeg, Gif, Bmp, Webp, Tiff, Pnm, Hdr, Psd };
PictureFormat PictureFormatOf(std::span<const std::uint8_t> file);

// The format's common name, for sentences ("PNG", "JPEG", ...).
const char* PictureFormatName(PictureFormat format);

// True when the file ends before the structure its format announces: a PNG before its end chunk,
// a JPEG before its end of image, a GIF inside its first frame, a BMP before the last row of its
// pixels, a WebP before the size its header gives. False for a whole file and for formats
// without such a check.
bool IsTruncatedPicture(std::span<const std::uint8_t> file);

// The width and height a file's header declares (a GIF's first frame's, or its screen's when
// the file does not reach the frame), read without decoding; false when the format's header is
// not read here (TIFF) or is cut short.
bool DeclaredPictureSize(std::span<const std::uint8_t> file, long long& width, long long& height);

// True when a PNG's compressed pixels are far longer than its declared size can need (a stream
// that would inflate past the picture, which some decoders inflate whole).
bool HasOverlongPngStream(std::span<const std::uint8_t> file);

// True when the bytes start like a still picture of a format people bring, whether klavctl decodes
// it or refuses it: PNG, JPEG, BMP, WebP, TIFF, a GIF of one frame, PNM, Radiance HDR, PSD.
bool HasPictureSignature(std::span<const std::uint8_t> file);

// A name that promises a still picture (PNG, JPEG, BMP, TGA, PSD, PNM), whatever it holds.
bool HasPictureName(const std::string& path);

}  // namespace media
