// Reading a configuration of klavctl show from TOML. Every key is checked: a key the
// configuration does not know, a value of the wrong type or out of range is an error that names
// the file, the line and the column and says what was expected.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "show/config.h"

namespace show {

// `text` read as the configuration in `file` (its folder is where relative paths start; an empty
// `file` starts them in the current folder). Empty when it is one; else the sentence.
std::string ParseConfig(std::string_view text, const std::filesystem::path& file, Config& config);

// The file read and parsed as above.
std::string LoadConfig(const std::filesystem::path& file, Config& config);

}  // namespace show
