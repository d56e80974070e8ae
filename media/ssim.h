// How alike two pictures look: the structural similarity of their luma, the measure the lossy
// road of a frame is held to.
#pragma once

#include <cstdint>

namespace media {

// SSIM of the luma of two pictures of the same size (three bytes a pixel, rows top down), over
// 8x8 windows a step of 4 apart (one window of the whole picture when a side is shorter),
// averaged: 1 for the same pixels.
double LumaSsim(const std::uint8_t* x, const std::uint8_t* y, int width, int height);

}  // namespace media
