// The library's entry point. Process-wide data is set up by the run time's static
// initialisation; the entry point itself has nothing to do.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
