/*
 * Decodes a PNG in one pass over its chunks, collecting the header, the palette and the compressed
 * data, then inflates the data, undoes each row's filter and widens the pixels to RGB. Problems
 * are reported in the result's `error` and not thrown; `rgb` may be partly filled by then, so
 * callers check `error` first. It shares no code with the library's decoder, though both follow
 * the same format.
 */
#include "png_read.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  // The first byte is widened before its shift, since 0x80 or more shifted by 24 doesn't fit a
  // signed int.
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Picks whichever of left, above and upper left is nearest to a + b - c. Ties go to a, then b, and
// that order must match the encoder's. For 10, 20 and 15 the estimate is 15, so c wins.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::uint32_t ReadPng::At(int x, int y) const {
  const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

ReadPng ReadPngFile(const std::vector<std::uint8_t>& file) {
  return ReadPngFile(file.data(), file.size());
}

ReadPng ReadPngFile(const std::uint8_t* data, std::size_t size) {
  ReadPng png;
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    png.error = "no PNG signature";
    return png;
  }
  std::vector<std::uint8_t> compressed, palette;
  bool ended = false;
  for (std::size_t at = 8; at < size && !ended;) {
    // A chunk has 12 bytes besides its body: length, type and CRC. Comparing by subtraction here
    // and below keeps a huge length from overflowing the sum.
    if (size - at < 12) {
      png.error = "truncated chunk";
      return png;
    }
    std::uint32_t length = Be32(data + at);
    if (length > size - at - 12) {
      png.error = "chunk runs past the end";
      return png;
    }
    std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    const std::uint8_t* body = data + at + 8;
    if (crc32(0, data + at + 4, length + 4) != Be32(body + length)) {
      png.error = "bad CRC in " + type;
      return png;
    }
    if (type == "IHDR" && length == 13) {
      png.width = static_cast<int>(Be32(body));
      png.height = static_cast<int>(Be32(body + 4));
      png.bitDepth = body[8];
      png.colourType = body[9];
      // Noted without returning; the check after the loop stops the decoding.
      if (body[10] || body[11] || body[12]) png.error = "unexpected method or interlace";
    } else if (type == "PLTE") {
      palette.assign(body, body + length);
    } else if (type == "IDAT") {
      // The data may be split over several IDAT chunks, which together form one zlib stream.
      compressed.insert(compressed.end(), body, body + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!png.error.empty()) return png;
  if (!ended || png.width < 1 || png.height < 1) {
    png.error = "no IHDR or no IEND";
    return png;
  }
  int channels = png.colourType == 2 ? 3 : 1;
  bool known = (png.colourType == 2 && png.bitDepth == 8) ||
               ((png.colourType == 0 || png.colourType == 3) &&
                (png.bitDepth == 1 || png.bitDepth == 2 || png.bitDepth == 4 || png.bitDepth == 8));
  if (!known || (png.colourType == 3 && (palette.empty() || palette.size() % 3))) {
    png.error = "colour type or depth the encoder never writes";
    return png;
  }
  // Rows are rounded up to whole bytes: 13 pixels of 1 bit take 2. One more byte in front holds
  // the filter type.
  std::size_t rowBytes = (static_cast<std::size_t>(png.width) * channels * png.bitDepth + 7) / 8;
  std::vector<std::uint8_t> raw((rowBytes + 1) * png.height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) !=
          Z_OK ||
      rawSize != raw.size()) {
    png.error = "image data does not inflate to its rows";
    return png;
  }
  // Filters look back one whole pixel, 3 bytes for RGB, but a single byte when pixels are a byte
  // or smaller.
  int step = png.bitDepth == 8 ? channels : 1;
  std::vector<std::uint8_t> previous(rowBytes, 0), row(rowBytes);
  png.rgb.resize(static_cast<std::size_t>(png.width) * png.height * 3);
  for (int y = 0; y < png.height; ++y) {
    const std::uint8_t* in = raw.data() + (rowBytes + 1) * y;
    int filter = in[0];
    if (filter > 4) {
      png.error = "filter type " + std::to_string(filter);
      return png;
    }
    // Neighbours are taken from restored bytes, and count as 0 left of the row and above the first
    // one. The sum wraps at 256: 200 + 100 gives 44.
    for (std::size_t i = 0; i < rowBytes; ++i) {
      int a = i >= static_cast<std::size_t>(step) ? row[i - step] : 0;
      int b = previous[i];
      int c = i >= static_cast<std::size_t>(step) ? previous[i - step] : 0;
      int predicted = filter == 1   ? a
                      : filter == 2 ? b
                      : filter == 3 ? (a + b) / 2
                      : filter == 4 ? Paeth(a, b, c)
                                    : 0;
      row[i] = static_cast<std::uint8_t>(in[1 + i] + predicted);
    }
    for (int x = 0; x < png.width; ++x) {
      std::uint8_t* out = &png.rgb[(static_cast<std::size_t>(y) * png.width + x) * 3];
      if (png.colourType == 2) {
        std::memcpy(out, &row[static_cast<std::size_t>(x) * 3], 3);
        continue;
      }
      std::size_t bit = static_cast<std::size_t>(x) * png.bitDepth;
      // The leftmost pixel is in the highest bits. At depth 2, pixel 1 starts at bit 2, so the
      // shift is 8 - 2 - 2 = 4 and the mask 3.
      int value = (row[bit / 8] >> (8 - png.bitDepth - bit % 8)) & ((1 << png.bitDepth) - 1);
      if (png.colourType == 0) {
        // Stretches the level to the full range: 2 of 3 becomes 170.
        std::memset(out, value * 255 / ((1 << png.bitDepth) - 1), 3);
      } else {
        if (static_cast<std::size_t>(value) * 3 >= palette.size()) {
          png.error = "index past the palette";
          return png;
        }
        std::memcpy(out, &palette[static_cast<std::size_t>(value) * 3], 3);
      }
    }
    previous = row;
  }
  return png;
}
