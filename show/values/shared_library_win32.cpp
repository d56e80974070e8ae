/*
 * Ties a loaded library to one object's lifetime: Open loads it, Find looks into it and
 * destruction frees it, after which the addresses found may no longer be used.
 */
#include <windows.h>

#include "show/values/shared_library.h"

namespace show {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::vector<std::string>& names) {
  // A missing library is an answer, not a dialog box.
  const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::unique_ptr<SharedLibrary> library;
  for (const std::string& name : names) {
    if (HMODULE handle = LoadLibraryA(name.c_str())) {
      library.reset(new SharedLibrary(handle));
      // Leaving the loop instead of returning lets the process-wide error mode be put back below.
      break;
    }
  }
  SetErrorMode(mode);
  return library;
}

SharedLibrary::~SharedLibrary() {
  FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace show
