// What a file holds, told from its bytes, so that a misnamed file goes the right way.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace media {

// A GIF with more than one frame: a clip, not a picture.
bool IsAnimatedGif(std::span<const std::uint8_t> file);

// An MP4 (an ISO media file with its 'ftyp' box first), the form the panel plays.
bool IsMp4(std::span<const std::uint8_t> file);

// True when the bytes start like a still picture of a format people bring, whether klavctl decodes
// it or refuses it: PNG, JPEG, BMP, WebP, TIFF, a GIF of one frame, PNM, Radiance HDR, PSD.
bool HasPictureSignature(std::span<const std::uint8_t> file);

// A name that promises a still picture (PNG, JPEG, BMP, TGA, PSD, PNM), whatever it holds.
bool HasPictureName(const std::string& path);

}  // namespace media
