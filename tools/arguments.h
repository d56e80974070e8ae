// klavctl works in UTF-8 text: its arguments arrive so on every system.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The program's arguments as UTF-8, the program's name first: on Windows read in wide form from
// the process's command line, elsewhere as they are.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace tools
