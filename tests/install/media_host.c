/* A Linux host built against an installed klav_media, found only through find_package or
 * pkg-config: it prepares two pixels for a 4x2 target and checks that a PNG came back. */
#include <klav_media.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const uint8_t pixels[] = {255, 0, 0, 0, 0, 255};
  klav_media_target target = {4, 2, KLAV_MEDIA_FIT_STRETCH, 0x000000, KLAV_MEDIA_PNG_SMALLEST};
  klav_media_buffer png = {NULL, 0};
  int32_t result = klav_media_prepare_pixels(pixels, 2, 1, 6, 3, &target, &png);
  if (result != KLAV_MEDIA_OK || png.size < 8 || memcmp(png.data, "\x89PNG", 4) != 0) {
    printf("klav_media failed: %s\n", klav_media_error_text());
    return 1;
  }
  printf("klav_media %s: %u bytes of PNG\n", klav_media_version(), (unsigned)png.size);
  klav_media_free(&png);
  return 0;
}
