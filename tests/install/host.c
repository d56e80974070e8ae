/* A Linux host built against an installed klav, which it finds only through find_package or
 * pkg-config: it uploads a picture to the simulated panel. */
#include <klav.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  static uint8_t picture[100];
  uint32_t count = 0;
  memset(picture, 0x5A, sizeof picture);
  if (KLAV_InitDevice(&count) != Success || count != 1 || KLAV_SwitchMode_Dynamic(0) != Success ||
      KLAV_UploadImage_Dynamic(picture, sizeof picture, 0) != Success ||
      KLAV_CloseDevice() != Success) {
    printf("the object road failed\n");
    return 1;
  }
  printf("klav %s: picture uploaded\n", KLAV_VERSION_STRING);
  return 0;
}
