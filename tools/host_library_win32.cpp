// The tool's only contact with the system headers: loading a DLL by name.
#include <windows.h>

#include <cstdlib>

#include "tools/host_library.h"

namespace tools {

namespace {

// The system's own text for an error number, without its line break.
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message =
      length && text ? std::string(text, length) : "error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

}  // namespace

std::unique_ptr<HostLibrary> HostLibrary::Load(const std::string& name, std::string& error) {
  HMODULE module = LoadLibraryA(name.c_str());
  if (!module) {
    error = "cannot load the library " + name + ": " + SystemMessage(GetLastError());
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
