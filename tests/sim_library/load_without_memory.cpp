// Loads the simulated library while every allocation fails, as on a machine out of memory: the
// load must go through, with no panel attached, and the exports must answer.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "klav.h"

namespace {

bool gAllocationsFail = false;

}  // namespace

void* operator new(std::size_t size) {
  if (gAllocationsFail) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  gAllocationsFail = true;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  gAllocationsFail = false;
  if (!library) {
    std::printf("cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  void* address = dlsym(library, "KLAV_InitDevice");
  if (!address) {
    std::printf("no KLAV_InitDevice\n");
    return 1;
  }
  auto init = reinterpret_cast<ErrorCode (*)(std::uint32_t*)>(address);
  std::uint32_t count = 7;
  ErrorCode answer = init(&count);
  if (answer != DeviceNotFound || count != 0) {
    std::printf("KLAV_InitDevice answered %s with %u devices\n", KLAV_ErrorCodeName(answer),
                static_cast<unsigned>(count));
    return 1;
  }
  std::printf("loaded without memory, no panel attached\n");
  return 0;
}
