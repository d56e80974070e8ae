// A palette for pixels that have more colours than a PNG palette holds: median cut over the
// colours in Oklab, where distances follow what the eye sees, refined, then Floyd-Steinberg error
// diffusion, damped. Pixels whose colour is in the palette exactly (a dashboard's flat areas, text
// and lines, drawn in a few colours) stay exact and pass no error on, so they stay sharp.
#pragma once

#include <cstdint>
#include <vector>

namespace media {

// The pixels (three bytes a pixel, rows top down) in at most `colours` (2 to 256) colours, as
// RGB again. Throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> QuantizeRgb(const std::uint8_t* rgb, int width, int height, int colours);

}  // namespace media
