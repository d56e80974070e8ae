// The decoders behind DecodePicture, one file each, and what they share. Natively: libpng,
// libjpeg-turbo, giflib, libwebp and a BMP reader of our own; on Windows the system's imaging
// component decodes every format but BMP, which our reader decodes there too.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "media/decode.h"
#include "media/decode_animation.h"
#include "media/media_kind.h"

namespace media {

// What a decoder may keep for a whole picture beside the pixels it gives (a progressive JPEG's
// coefficients, a lossless WebP's colours): a small file may declare a huge picture.
inline constexpr long long kDecoderMemory = 256ll << 20;

#ifdef _WIN32
// `format`, told from the signature, names the file in the error sentences; a JPEG is decoded
// scaled where the system's codec offers it.
DecodeResult DecodeWic(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       PictureFormat format, DecodedPicture& picture, std::string& error);
#else
DecodeResult DecodePng(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       DecodedPicture& picture, std::string& error);
DecodeResult DecodeJpeg(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                        DecodedPicture& picture, std::string& error);
DecodeResult DecodeGif(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       DecodedPicture& picture, std::string& error);
DecodeResult DecodeWebp(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                        DecodedPicture& picture, std::string& error);
#endif
// Animations through giflib and libwebp's animation decoder on every platform.
DecodeResult AnimateGif(std::span<const std::uint8_t> file, const AnimationBounds& bounds,
                        const FrameSink& sink, std::string& error);
DecodeResult AnimateWebp(std::span<const std::uint8_t> file, const AnimationBounds& bounds,
                         const FrameSink& sink, std::string& error);
// Our own, on every platform: Debian carries no maintained BMP library, and the imaging
// component of some systems refuses palette and run-length BMPs.
DecodeResult DecodeBmp(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                       DecodedPicture& picture, std::string& error);

// What every decode checks ahead of the decoders, so that no platform's decoder shows a cut
// file half made up or allocates a declared size past the bounds: Decoded when the decoder may
// go on.
DecodeResult CheckAhead(std::span<const std::uint8_t> file, const DecodeBounds& bounds,
                        std::string& error);

// The declared size against the bounds: Decoded when it may be decoded, else TooLarge (or
// Damaged for a size of 0) with the sentence.
DecodeResult CheckDeclaredSize(long long width, long long height, const DecodeBounds& bounds,
                               std::string& error);

// Room for width x height pixels of `channels` bytes, or false when memory is short.
bool AllocatePixels(DecodedPicture& picture, int width, int height, int channels);

// RGBA pixels whose alpha is everywhere opaque packed to RGB in place.
void DropOpaqueAlpha(DecodedPicture& picture);

}  // namespace media
