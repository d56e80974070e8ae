// The one EXIF tag klavctl reads: how a JPEG's stored pixels turn to stand upright.
#pragma once

#include <cstdint>
#include <span>

namespace media {

// The JPEG's EXIF orientation, 1 to 8 (1: stored upright, 6: turn 90 degrees clockwise, ...);
// 1 for anything else, a file that is no JPEG or carries no valid tag included.
int ExifOrientation(std::span<const std::uint8_t> file);

}  // namespace media
