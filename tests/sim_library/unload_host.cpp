// A host that loads the simulated library at run time, opens the panel, turns it and frees the
// library with the panel still open: the library's unload is all that can draw its screen.
//   unload_host LIBRARY
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>

#include "klav.h"

namespace {

// The exports' own types, calling convention included; nothing of the library is linked.
using Init = decltype(&InitDevice_K915);
using Turn = decltype(&SetLcmDir);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
#ifdef _WIN32
  HMODULE library = LoadLibraryA(argv[1]);
  auto symbol = [&](const char* name) { return GetProcAddress(library, name); };
#else
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto symbol = [&](const char* name) { return dlsym(library, name); };
#endif
  auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(symbol("InitDevice_K915")));
  auto turn = reinterpret_cast<Turn>(reinterpret_cast<void*>(symbol("SetLcmDir")));
  if (!library || !init || !turn) {
    std::printf("cannot load %s\n", argv[1]);
    return 1;
  }
  if (init() != 1 || turn(90) != 1) {
    std::printf("the panel did not turn\n");
    return 1;
  }
#ifdef _WIN32
  bool freed = FreeLibrary(library) != 0;
#else
  bool freed = dlclose(library) == 0;
#endif
  std::printf(freed ? "freed the library with the panel open\n" : "the library was not freed\n");
  return freed ? 0 : 1;
}
