// How a picture or a clip meets the size the panel shows, and what fills the rest.
#pragma once

#include <cstdint>
#include <string>

#include "tools/picture.h"

namespace tools {

enum class Fit {
  Cover,    // fill the size and crop the centre
  Contain,  // the whole picture, centred on the background
  Stretch,  // the whole picture, scaled to the size in each direction
};

// A colour by name (black, white, gray, red, green, blue, yellow, cyan, magenta) or as RRGGBB
// with or without a leading '#'.
bool ParseColour(const std::string& text, Rgb& colour);

}  // namespace tools
