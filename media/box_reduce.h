// A large picture shrunk by a whole factor before it is resampled: each pixel of the result is
// the mean of a factor x factor box of the source (the last box of a row or column takes the
// remainder too), in linear light or in the encoded values. The resampling filter then reads a
// few source pixels for each pixel it makes, not dozens; the JPEG decoder's scaled decoding does
// the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/picture.h"

namespace media {

// `rgb` holds width x height pixels, rows `stride` bytes apart; factor is at least 1.
Picture ReduceByBoxes(const std::uint8_t* rgb, int width, int height, std::size_t stride,
                      int factor, bool linearLight);

}  // namespace media
