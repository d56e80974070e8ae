/* klav.h among a toolkit's headers, included before or after them (KLAV_AFTER_TOOLKIT): both
 * orders compile, the toolkit's macros mean what they meant, and the prefixed names reach
 * klav's own. */
#include <stdio.h>
#include <string.h>

/* Each include in a block of its own, so that their order stays as written. */
#ifdef KLAV_AFTER_TOOLKIT
#include "toolkit_macros.h"

#include "klav.h"
#else
#include "klav.h"

#include "toolkit_macros.h"
#endif

static int failures = 0;

static void Expect(int holds, const char* what) {
  if (!holds) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  KLAV_ScreenInfo screen;
  KLAV_ErrorCode code = KLAV_SUCCESS;
  memset(&screen, 0, sizeof screen);
  Expect(Success == 0, "the toolkit's Success is still its own");
  Expect(code == 1 && KLAV_FAILURE == 0 && KLAV_WRONG_MODE == 5, "the prefixed codes");
  Expect(strcmp(KLAV_ErrorCodeName(KLAV_DEVICE_NOT_FOUND), "DeviceNotFound") == 0,
         "the codes' names");
  Expect(sizeof screen == 28 && sizeof(KLAV_PanelDeviceInfo) == 72, "the prefixed records");
#if defined(__cplusplus) && defined(__GNUC__)
  Expect(KLAV_HAS_STRING_EXPORTS == 1, "the string exports are declared for g++");
#endif
  if (failures != 0) return 1;
  printf("beside a toolkit: passed\n");
  return 0;
}
