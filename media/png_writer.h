// PNG files of 8-bit RGB pixels, as small as the format allows or as fast as a live screen
// needs. Every kibibyte costs 16 ms on the panel's wire, so a picture uploaded once is worth a
// long search; a frame redrawn every second is not.
//
// Which mode when:
//   - Smallest: pictures a user uploads (klavctl upload, klav_media_prepare_*, slideshows). Tries
//     every colour reduction that is lossless (palette at 1, 2, 4 or 8 bits, greyscale), every
//     filter strategy (none, each fixed filter, the minimum-sum heuristic, the smallest filter
//     per row by compressed size) and zlib's strategies, and keeps the smallest file: at or
//     below `optipng -o7`'s size (bench/pictures.sh). 70 to 300 ms for a 240x320 drawing
//     (bench/png_bench.cpp); past four times that much data the per-row search and the
//     seldom-winning fixed filters are left out (about 1.3 s a megapixel). A photograph (more
//     than one distinct colour for every four pixels), which those searches barely shrink, gets
//     the minimum-sum filters with zlib's filtered and run-length strategies alone: about 25 ms.
//   - Fast: frames drawn again and again (show's dashboards, the simulated panel's screen).
//     A palette when the picture has 256 colours or fewer (unfiltered rows), else RGB with the
//     minimum-sum filter; one zlib pass at level 6. Under a millisecond for a 240x320 dashboard,
//     8 ms for a photograph; a few percent larger than Smallest.
#pragma once

#include <cstdint>
#include <vector>

namespace media {

enum class PngMode { Smallest, Fast };

// The pixels (rows top down, three bytes a pixel) as a PNG that decodes to exactly those
// pixels. Empty when memory runs out.
std::vector<std::uint8_t> EncodePngRgb(const std::uint8_t* rgb, int width, int height,
                                       PngMode mode = PngMode::Smallest);

}  // namespace media
