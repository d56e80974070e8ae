// The tool's only contact with the system headers: loading a DLL by name.
#include <windows.h>

#include <cstdlib>

#include "tools/host_library.h"

namespace tools {

std::unique_ptr<HostLibrary> HostLibrary::Load(const std::string& name, std::string& error) {
  HMODULE module = LoadLibraryA(name.c_str());
  if (!module) {
    error = "cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return std::unique_ptr<HostLibrary>(new HostLibrary(module));
}

HostLibrary::~HostLibrary() {
  FreeLibrary(static_cast<HMODULE>(handle_));
}

void* HostLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void SetEnvironment(const char* name, const std::string& value) {
  SetEnvironmentVariableA(name, value.c_str());
  _putenv((std::string(name) + "=" + value).c_str());
}

}  // namespace tools
