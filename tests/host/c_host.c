/* A host application written in C against the public header: the object API's whole road on
 * the simulated panel, from opening to closing. Exits 0 when every step answered as it should. */
#include <stdio.h>
#include <string.h>

#include "klav.h"

static int failures = 0;

/* A mismatch is printed and counted but does not stop the run, so the later steps still execute
   and one run can report several failures. */
static void Expect(const char* step, ErrorCode got, ErrorCode want) {
  if (got != want) {
    printf("%s answered %d, expected %d\n", step, (int)got, (int)want);
    ++failures;
  }
}

int main(void) {
  static uint8_t picture[5000];
  uint32_t count = 0;
  PanelDeviceInfo info;
  ScreenInfo screen;
  ImageLimit image;
  /* Starts at a value that differs from the expected 2, so a call that answers Success without
     writing the mode is still caught. */
  int32_t syncMode = -1;

  memset(picture, 0x5A, sizeof picture);
  Expect("KLAV_InitDevice", KLAV_InitDevice(&count), Success);
  if (count != 1) {
    printf("KLAV_InitDevice registered %u devices\n", (unsigned)count);
    ++failures;
  }
  Expect("KLAV_GetDeviceInfo", KLAV_GetDeviceInfo(&info, 0), Success);
  if (strcmp(info.vendorName, "VYR") != 0) {
    printf("vendor name \"%s\"\n", info.vendorName);
    ++failures;
  }
  Expect("KLAV_GetScreenInfo", KLAV_GetScreenInfo(&screen, 0), Success);
  /* Has to come before the switch below: the same upload with the same arguments answers WrongMode
     here and Success once dynamic mode is on. */
  Expect("KLAV_UploadImage_Dynamic before dynamic mode",
         KLAV_UploadImage_Dynamic(picture, sizeof picture, 0), WrongMode);
  Expect("KLAV_SwitchMode_Dynamic", KLAV_SwitchMode_Dynamic(0), Success);
  Expect("KLAV_GetSyncMode", KLAV_GetSyncMode(&syncMode, 0), Success);
  if (syncMode != 2) {
    printf("sync mode %d in dynamic mode\n", (int)syncMode);
    ++failures;
  }
  Expect("KLAV_UploadImage_Dynamic", KLAV_UploadImage_Dynamic(picture, sizeof picture, 0), Success);
  Expect("KLAV_SetDirection", KLAV_SetDirection(90, 0), Success);
  Expect("KLAV_GetImageLimit", KLAV_GetImageLimit(&image, 0), Success);
  /* At 90 degrees the limit is expected to be wider than high, 320 by 240, so this check depends
     on the direction set just before it. */
  if (image.width != 320 || image.height != 240) {
    printf("image limit %dx%d at 90 degrees\n", (int)image.width, (int)image.height);
    ++failures;
  }
  Expect("KLAV_UploadVideo_Dynamic", KLAV_UploadVideo_Dynamic(picture, sizeof picture, 0), Success);
  Expect("KLAV_CloseDevice", KLAV_CloseDevice(), Success);
  /* The first close leaves no device to close, so a repeated call is expected to answer
     DeviceNotFound, not Success. */
  Expect("KLAV_CloseDevice again", KLAV_CloseDevice(), DeviceNotFound);
  if (return123() != 123) ++failures;
  if (failures == 0) printf("every step answered as expected\n");
  return failures == 0 ? 0 : 1;
}
