// The page's files, carried inside klavctl: the studio serves nothing from the disk and fetches
// nothing from the network.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace studio {

struct Asset {
  std::string_view name;
  std::string_view contentType;
  const unsigned char* data;
  std::size_t size;
};

// Every file of the page; the list is made from studio/CMakeLists.txt's.
std::span<const Asset> Assets();

}  // namespace studio
