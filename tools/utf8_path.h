// klavctl works in UTF-8 text: its arguments arrive so on every system. Paths made from that
// text are the system's own names (wide on Windows), so that names outside the code page open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8Of(const std::filesystem::path& path);

// The program's arguments as UTF-8, the program's name first: on Windows read in wide form from
// the process's command line, elsewhere as they are.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace tools
