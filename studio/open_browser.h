// Opens an address in the person's default browser, without waiting for it.
#pragma once

#include <string>

namespace studio {

// False when no browser could be started.
bool OpenBrowser(const std::string& address);

}  // namespace studio
