/*
 * Keeps a library open for as long as the object holding its handle exists, so an address from
 * Find must not be used after that object is destroyed.
 */
#include <dlfcn.h>

#include "show/values/shared_library.h"

namespace show {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
    }
  }
  return nullptr;
}

SharedLibrary::~SharedLibrary() {
  dlclose(handle_);
}

void* SharedLibrary::Find(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace show
