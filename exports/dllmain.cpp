// The library's entry point. Process-wide data is set up by the run time's static
// initialisation; the entry point itself only answers success.
#include <cstdint>

extern "C" __attribute__((stdcall)) int DllMain(void* /*instance*/, std::uint32_t /*reason*/,
                                                void* /*reserved*/) {
  return 1;
}
