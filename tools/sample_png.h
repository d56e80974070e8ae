// A picture to upload when the user gives none: a colour gradient as an uncompressed PNG.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

std::vector<std::uint8_t> MakeSamplePng(std::uint32_t width, std::uint32_t height);

}  // namespace tools
