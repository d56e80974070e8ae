// The fonts a configuration's texts are drawn in, each opened once: a carried face by name, a
// user's file by its path.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "show/config.h"
#include "show/font.h"

namespace show {

class FontSet {
 public:
  // The font `choice` names. A file that can no longer be read (the configuration checked it
  // when it was read) gives the default face, and `problem` says why.
  Font& Get(const FontChoice& choice, std::string& problem);

 private:
  struct Entry {
    std::unique_ptr<Font> font;
    std::string error;
  };
  std::map<std::pair<std::string, std::filesystem::path>, Entry> fonts_;
};

}  // namespace show
