// PNG files of 8-bit RGB pixels, as small as the format allows or as fast as a live screen
// needs. Every kibibyte costs 16 ms on the panel's wire, so a picture uploaded once is worth a
// long search; a frame redrawn every second is not.
//
// Which mode when:
//   - Smallest: pictures a user uploads (klavctl upload, klav_media_prepare_*, slideshows). Every
//     lossless colour reduction (palette at 1, 2, 4 or 8 bits, greyscale) with every filter
//     strategy (none, each fixed filter, the minimum-sum heuristic, a per-row entropy estimate,
//     a per-row search that deflates each row's filterings after the rows before it) is ranked
//     at a cheap libdeflate level; the best two are finished at libdeflate's strongest and with
//     zlib's run-length strategy, and where matches save little zlib's Huffman-only and
//     filtered strategies are tried too. About 1.03x zopflipng's size and at most optipng
//     -o7's on bench/corpus/ (bench/corpus.sh), 50 to 125 ms for any 240x320 picture. Past
//     four times that much data the seldom-winning fixed filters and the per-row search are
//     left out; a photograph (more than one distinct colour for every four pixels) skips them.
//   - Fast: frames drawn again and again (show's dashboards, the simulated panel's screen).
//     A palette from dark to light when the picture has 256 colours or fewer, greyscale when
//     every pixel is grey, else RGB; unfiltered rows or the minimum-sum filters, whichever
//     libdeflate's quickest level packs smaller on a quarter of the rows; one pass at a level
//     that follows how small the sample packed. About 0.6 ms for a 240x320 dashboard, under
//     5 ms for a photograph; about 1.10x the smallest mode's size on bench/corpus/.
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
