// Loading a DLL by name, and the environment it reads.
#include <windows.h>

#include <cstdlib>

#include "common/system_message.h"
#include "common/utf8_path.h"
#include "tools/host_library.h"

namespace tools {

std::unique_ptr<HostLibrary> HostLibrary::Load(const std::string& name, std::string& error) {
  HMODULE module = LoadLibraryW(common::PathFromUtf8(name).c_str());
  if (!module) {
    error = "cannot load the library " + name + ": " + common::SystemMessage(GetLastError());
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

std::string HostLibrary::File() const {
  // Long enough for any path Windows gives a module.
  std::wstring name(32768, L'\0');
  DWORD length = GetModuleFileNameW(static_cast<HMODULE>(handle_), name.data(),
                                    static_cast<DWORD>(name.size()));
  if (length == 0 || length >= name.size()) return {};
  name.resize(length);
  return common::Utf8Of(std::filesystem::path(name));
}

void SetEnvironment(const char* name, const std::string& value) {
  std::wstring variable = common::PathFromUtf8(name).wstring();
  std::wstring text = common::PathFromUtf8(value).wstring();
  SetEnvironmentVariableW(variable.c_str(), text.c_str());
  // The C runtime keeps a copy of its own, which the library's getenv reads.
  _wputenv((variable + L"=" + text).c_str());
}

}  // namespace tools
