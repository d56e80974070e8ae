// A library a driver installs, opened at run time so that a machine without it still runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace show {

class SharedLibrary {
 public:
  // The first of `names` (file names or paths) that opens; nothing when none does.
  static std::unique_ptr<SharedLibrary> Open(const std::vector<std::string>& names);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported function, nullptr when the library has none of that name.
  void* Find(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace show
