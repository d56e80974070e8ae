#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>

#include "tools/host_library.h"

namespace tools {

namespace {

// A library named without a folder is looked for beside the program first, as Windows does; the
// program's own search path does not reach dlopen when a sanitizer runtime intercepts it.
std::string BesideProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return {};
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace

std::unique_ptr<HostLibrary> HostLibrary::Load(const std::string& name, std::string& error) {
  std::string path = BesideProgram(name);
  if (path.empty() || access(path.c_str(), F_OK) != 0) path = name;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) return std::unique_ptr<HostLibrary>(new HostLibrary(handle));
  const char* text = dlerror();
  std::string reason = text ? text : "no reason given";
  // dlerror starts with the path itself; the sentence names it once.
  if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
  error = "cannot load the library " + path + ": " + reason;
  return nullptr;
}

HostLibrary::~HostLibrary() {
  dlclose(handle_);
}

void* HostLibrary::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

std::string HostLibrary::File() const {
  link_map* map = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return map->l_name;
}

void SetEnvironment(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

}  // namespace tools
