// A strict reader of the PNG files the library writes, for the tests: every colour type and bit
// depth the encoder may choose, each chunk's CRC checked, so that a test compares the pixels a
// decoder sees with the pixels that went in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReadPng {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = -1;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, rows top down
  std::string error;              // empty when the file read back whole
  // The pixel's colour as 0xRRGGBB.
  std::uint32_t At(int x, int y) const;
};

ReadPng ReadPngFile(const std::vector<std::uint8_t>& file);
ReadPng ReadPngFile(const std::uint8_t* data, std::size_t size);
