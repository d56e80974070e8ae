/*
 * Copies the arguments into owned strings as given, without converting them.
 */
#include "tools/arguments.h"

namespace tools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tools
