#include <windows.h>

#include <shellapi.h>

#include "studio/open_browser.h"

namespace studio {

bool OpenBrowser(const std::string& address) {
  // ShellExecute's answer above 32 is success.
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace studio
