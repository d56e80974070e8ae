// Turns a picture file (PNG, JPEG, GIF, BMP, WebP; on Windows TIFF too) into what the panel shows:
// decoded within bounds, upright, at the panel's size, flattened over a background.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/fit.h"
#include "media/picture.h"

namespace media {

// True when the start of the file at `path` (UTF-8) is a picture's, of a format klav decodes or
// of one it refuses with a sentence.
bool IsPictureFile(const std::string& path);

// The prepared picture; false with `error` saying why the file could not be read as a picture.
bool PreparePicture(std::span<const std::uint8_t> file, const FitRequest& request,
                    Picture& prepared, std::string& error);

}  // namespace media
