// How a picture or a clip meets the size the panel shows, and what fills the rest.
#pragma once

#include <cstdint>
#include <string>

#include "media/picture.h"

namespace media {

enum class Fit {
  Cover,    // fill the size and crop the centre
  Contain,  // the whole picture, centred on the background
  Stretch,  // the whole picture, scaled to the size in each direction
};

// The size a picture or a clip is brought to, how, and over what.
struct FitRequest {
  int width = 0;
  int height = 0;
  Fit fit = Fit::Cover;
  Rgb background;
  // Resampling in linear light keeps the brightness of large areas; in sRGB's encoded values
  // thin dark strokes (small text in a screenshot) stay as dark as they were drawn.
  bool linearLight = true;
};

// A colour by name (black, white, gray, red, green, blue, yellow, cyan, magenta) or as RRGGBB
// with or without a leading '#'.
bool ParseColour(const std::string& text, Rgb& colour);

}  // namespace media
