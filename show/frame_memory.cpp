#include "show/frame_memory.h"

// Any C library header says which C library this is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace show {

#if defined(__GLIBC__)

namespace {

// Above every buffer a frame allocates (its picture, the encoder's state), so that they come
// from the heap and stay there; and a ceiling on what stays free in it.
constexpr int kMapAbove = 8 << 20;
constexpr int kTrimAbove = 32 << 20;

}  // namespace

void KeepFrameMemory() {
  mallopt(M_MMAP_THRESHOLD, kMapAbove);
  mallopt(M_TRIM_THRESHOLD, kTrimAbove);
}

#else

void KeepFrameMemory() {}

#endif

}  // namespace show
