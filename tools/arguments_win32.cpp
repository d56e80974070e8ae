#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/utf8_path.h"
#include "tools/arguments.h"

namespace tools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the wide form, the narrow one in the code page is all there is.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i)
    arguments.push_back(common::Utf8Of(std::filesystem::path(wide[i])));
  LocalFree(wide);
  return arguments;
}

}  // namespace tools
