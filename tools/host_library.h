// Loading a shared library by name and resolving its exports, as a host application does.
#pragma once

#include <memory>
#include <string>

namespace tools {

class HostLibrary {
 public:
  // The loaded library, or null with `error` a sentence naming the library's path once and
  // giving the system's own reason.
  static std::unique_ptr<HostLibrary> Load(const std::string& name, std::string& error);
  ~HostLibrary();
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  // The export's address, or null when the library has no such name.
  void* Symbol(const char* name) const;
  // The file the system loaded, as it names it; empty when it does not say.
  std::string File() const;

 private:
  explicit HostLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// Sets a variable of the process environment, to a UTF-8 value, before a library that reads
// it is loaded.
void SetEnvironment(const char* name, const std::string& value);

}  // namespace tools
