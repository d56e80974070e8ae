// Small files that cost a decoder seconds or hundreds of megabytes within every size bound,
// made in memory: the decode test reads them, and klav_picture_bombs writes them for the tests
// of the roads around the decoders.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bombs {

using Bytes = std::vector<std::uint8_t>;

inline void Be16(Bytes& to, std::uint32_t v) {
  to.push_back(static_cast<std::uint8_t>(v >> 8));
  to.push_back(static_cast<std::uint8_t>(v));
}
inline void Be32(Bytes& to, std::uint32_t v) {
  Be16(to, v >> 16);
  Be16(to, v & 0xFFFF);
}
inline void Le32(Bytes& to, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void PngChunk(Bytes& png, const char* type, const Bytes& body) {
  Be32(png, static_cast<std::uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Be32(png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A 1x1 RGB PNG of colour (16, 32, 48) behind `count` compressed text chunks, each inflating
// to just under 8 MiB: 8 KB each on disk.
inline Bytes PngOfTextChunks(int count) {
  Bytes zeros((8u << 20) - 1024, 0);
  uLongf size = compressBound(static_cast<uLong>(zeros.size()));
  Bytes text = {'c', 0, 0};
  Bytes packed(size);
  compress2(packed.data(), &size, zeros.data(), static_cast<uLong>(zeros.size()), 9);
  text.insert(text.end(), packed.begin(), packed.begin() + static_cast<long>(size));
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Be32(header, 1);
  Be32(header, 1);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PngChunk(png, "IHDR", header);
  for (int i = 0; i < count; ++i) PngChunk(png, "zTXt", text);
  Bytes row = {0, 16, 32, 48};
  uLongf rowSize = compressBound(static_cast<uLong>(row.size()));
  Bytes idat(rowSize);
  compress(idat.data(), &rowSize, row.data(), static_cast<uLong>(row.size()));
  idat.resize(rowSize);
  PngChunk(png, "IDAT", idat);
  PngChunk(png, "IEND", {});
  return png;
}

// A grey progressive JPEG of side x side pixels in `scans` scans: one DC scan of zeros (mid
// grey), then AC scans, 14 successive approximations of each band, that are nothing but runs of
// 32767 empty blocks. A few bytes a scan, and every scan walks every block.
inline Bytes JpegOfScans(std::uint32_t side, int scans) {
  auto segment = [](Bytes& to, std::uint8_t marker, const Bytes& body) {
    to.push_back(0xFF);
    to.push_back(marker);
    Be16(to, static_cast<std::uint32_t>(body.size() + 2));
    to.insert(to.end(), body.begin(), body.end());
  };
  Bytes jpeg = {0xFF, 0xD8};
  Bytes table(65, 1);
  table[0] = 0;
  segment(jpeg, 0xDB, table);
  Bytes frame = {8};
  Be16(frame, side);
  Be16(frame, side);
  frame.insert(frame.end(), {1, 1, 0x11, 0});
  segment(jpeg, 0xC2, frame);
  // One code of one bit in each table: DC difference 0, and a run of 2^14 + 14 bits of blocks.
  for (std::uint8_t kind : {0x00, 0x10}) {
    Bytes huffman = {kind, 1};
    huffman.resize(17, 0);
    huffman.push_back(kind ? 0xE0 : 0x00);
    segment(jpeg, 0xC4, huffman);
  }
  std::size_t blocks = static_cast<std::size_t>((side + 7) / 8) * ((side + 7) / 8);
  segment(jpeg, 0xDA, {1, 1, 0, 0, 0, 0});
  jpeg.insert(jpeg.end(), (blocks + 7) / 8, 0);
  std::string bits;
  for (std::size_t run = 0; run < (blocks + 32766) / 32767; ++run)
    bits += "0" + std::string(14, '1');
  bits.append((8 - bits.size() % 8) % 8, '1');
  Bytes data;
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    data.push_back(static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
    if (data.back() == 0xFF) data.push_back(0);
  }
  for (int scan = 1, band = 1; scan < scans; ++band)
    for (int low = 13; low >= 0 && scan < scans; --low, ++scan) {
      int high = low == 13 ? 0 : low + 1;
      segment(jpeg, 0xDA,
              {1, 1, 0, static_cast<std::uint8_t>(band), static_cast<std::uint8_t>(band),
               static_cast<std::uint8_t>(high << 4 | low)});
      jpeg.insert(jpeg.end(), data.begin(), data.end());
    }
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// A lossless WebP of width x height black, transparent pixels, 28 bytes: no transform and one
// symbol in each prefix code, so that no pixel costs a bit.
inline Bytes LosslessWebp(std::uint32_t width, std::uint32_t height) {
  std::uint64_t bits = (width - 1) | static_cast<std::uint64_t>(height - 1) << 14;
  // Then: no alpha hint, version 0, no transform, no colour cache, no meta codes, and five
  // simple codes of one symbol 0 (bits 1, 0, 0, 0 each).
  int at = 35;
  for (int code = 0; code < 5; ++code, at += 4) bits |= std::uint64_t{1} << at;
  Bytes body = {0x2F};
  for (int i = 0; i < 7; ++i) body.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  Bytes webp = {'R', 'I', 'F', 'F'};
  Le32(webp, static_cast<std::uint32_t>(12 + body.size()));
  for (char c : std::string("WEBPVP8L")) webp.push_back(static_cast<std::uint8_t>(c));
  Le32(webp, static_cast<std::uint32_t>(body.size()));
  webp.insert(webp.end(), body.begin(), body.end());
  return webp;
}

}  // namespace bombs
