// The demo's own pictures, drawn in code: one for an upright panel, one for a turned one.
#pragma once

#include "media/picture.h"

namespace tools {

// A picture of width x height that shows which way is up: a red band along its top edge, an
// arrow pointing there and a label; a portrait one is cool blue, a landscape one warm orange.
media::Picture MakeDemoPicture(int width, int height);

}  // namespace tools
