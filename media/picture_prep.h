// Turns a picture file (PNG, JPEG, GIF, BMP, WebP; on Windows TIFF too) into what the panel shows:
// decoded within bounds, upright, at the panel's size, flattened over a background.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/decode.h"
#include "media/fit.h"
#include "media/picture.h"

namespace media {

// True when the start of the file at `path` (UTF-8) is a picture's, of a format klav decodes or
// of one it refuses with a sentence.
bool IsPictureFile(const std::string& path);

// The prepared picture; false with `error` saying why the file could not be read as a picture,
// and `refusal`, when given, the decoder's answer (TooLarge, Damaged, ...).
bool PreparePicture(std::span<const std::uint8_t> file, const FitRequest& request,
                    Picture& prepared, std::string& error, DecodeResult* refusal = nullptr);

// Raw 8-bit pixels (3: RGB, 4: RGBA with straight alpha; rows top down, `stride` bytes apart)
// fitted and flattened over the background as PreparePicture does; the caller has checked the
// arguments. Throws std::bad_alloc when memory runs out.
Picture PreparePixels(const std::uint8_t* pixels, int width, int height, std::size_t stride,
                      int channels, const FitRequest& request);

}  // namespace media
