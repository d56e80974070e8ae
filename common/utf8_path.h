// Text in UTF-8 and the system's own path names (wide on Windows), so that names outside the
// code page open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace common {

std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8Of(const std::filesystem::path& path);

}  // namespace common
