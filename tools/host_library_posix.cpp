#include <dlfcn.h>

#include <cstdlib>

#include "tools/host_library.h"

namespace tools {

std::unique_ptr<HostLibrary> HostLibrary::Load(const std::string& name, std::string& error) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    error = reason ? reason : "cannot be loaded";
    return nullptr;
  }
  return std::unique_ptr<HostLibrary>(new HostLibrary(handle));
}

HostLibrary::~HostLibrary() {
  dlclose(handle_);
}

void* HostLibrary::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

void SetEnvironment(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

}  // namespace tools
