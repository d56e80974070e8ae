/* A host whose own functions carry generic names that the library exports too (CheckHandle,
 * InitDevice_K915, GetDisplayMode): the library's object API must go on using its own steps.
 * Without an argument it drives the library it is linked against; given a library's path, it
 * loads that one at run time beside the linked one and drives the loaded one. Exits 0 when the
 * simulated panel answered every step and none of the host's functions was called. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "klav.h"

static int hostCalls = 0;

int CheckHandle(void) {
  ++hostCalls;
  return 0;
}

int InitDevice_K915(void) {
  ++hostCalls;
  return 0;
}

int GetDisplayMode(uint8_t mode, uint8_t* first, uint8_t* second, uint8_t* third, uint8_t* area16) {
  (void)mode, (void)first, (void)second, (void)third, (void)area16;
  ++hostCalls;
  return 0;
}

struct Library {
  ErrorCode (*init)(uint32_t*);
  ErrorCode (*screen)(ScreenInfo*, uint32_t);
  ErrorCode (*dynamic)(uint32_t);
  ErrorCode (*upload)(const uint8_t*, uint32_t, uint32_t);
  ErrorCode (*close)(void);
};

static int failures = 0;

static void Expect(const char* step, ErrorCode got) {
  if (got != Success) {
    printf("%s answered %s\n", step, KLAV_ErrorCodeName(got));
    ++failures;
  }
}

/* The object API's names in a library loaded at run time; 0 when one is missing. */
static int Load(const char* path, struct Library* library) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    printf("cannot load %s: %s\n", path, dlerror());
    return 0;
  }
  /* POSIX lets a data pointer from dlsym become a function pointer through memcpy. */
  const char* names[] = {"KLAV_InitDevice", "KLAV_GetScreenInfo", "KLAV_SwitchMode_Dynamic",
                         "KLAV_UploadImage_Dynamic", "KLAV_CloseDevice"};
  void* addresses[5];
  for (int i = 0; i < 5; ++i) {
    addresses[i] = dlsym(handle, names[i]);
    if (!addresses[i]) {
      printf("%s has no %s\n", path, names[i]);
      return 0;
    }
  }
  memcpy(&library->init, &addresses[0], sizeof library->init);
  memcpy(&library->screen, &addresses[1], sizeof library->screen);
  memcpy(&library->dynamic, &addresses[2], sizeof library->dynamic);
  memcpy(&library->upload, &addresses[3], sizeof library->upload);
  memcpy(&library->close, &addresses[4], sizeof library->close);
  return 1;
}

int main(int argc, char** argv) {
  struct Library library = {KLAV_InitDevice, KLAV_GetScreenInfo, KLAV_SwitchMode_Dynamic,
                            KLAV_UploadImage_Dynamic, KLAV_CloseDevice};
  if (argc > 1 && !Load(argv[1], &library)) return 1;

  static const uint8_t picture[] = "bytes the panel stores as they are";
  uint32_t count = 0;
  ScreenInfo screen;
  Expect("KLAV_InitDevice", library.init(&count));
  Expect("KLAV_GetScreenInfo", library.screen(&screen, 0));
  Expect("KLAV_SwitchMode_Dynamic", library.dynamic(0));
  Expect("KLAV_UploadImage_Dynamic", library.upload(picture, sizeof picture, 0));
  Expect("KLAV_CloseDevice", library.close());
  if (count != 1 || screen.width != 240) {
    printf("%u devices, a screen %d wide\n", (unsigned)count, (int)screen.width);
    ++failures;
  }
  if (hostCalls != 0) {
    printf("the library called the host's own functions %d times\n", hostCalls);
    ++failures;
  }
  if (failures != 0) return 1;
  printf("the simulated panel answered every step\n");
  return 0;
}
