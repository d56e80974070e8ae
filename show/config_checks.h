// Checks that warn without stopping: a value name that no frame has given after the first two
// (a slip such as mem.prcent, said with the nearest names), and a widget that lies wholly
// outside the picture for the direction in use.
#pragma once

#include <string>
#include <vector>

#include "show/config.h"
#include "show/values/values.h"

namespace show {

class MissingNames {
 public:
  // The names `config` reads; those of its own [[exec]] programs come when the programs have
  // run, and are not looked for.
  explicit MissingNames(const Config& config);

  // Notes one frame's values; after the second frame, a sentence for each name (or group of
  // alternatives, or pattern) that neither frame gave. Empty at every other frame.
  std::vector<std::string> Observe(const Values& values);

 private:
  std::vector<std::vector<std::string>> groups_;
  Values seen_;
  int frames_ = 0;
};

// A sentence for each widget of a dashboard page that lies wholly outside a picture of
// width x height (the picture of `direction`).
std::vector<std::string> WidgetsOutside(const Config& config, int width, int height, int direction);

}  // namespace show
