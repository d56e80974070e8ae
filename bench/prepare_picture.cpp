// Prepares one picture as `klavctl upload` does for the upright panel (240x320, cover, black)
// and writes the PNG: the process that bench/pictures.sh times and whose output it compares.
// With --pixels it stops once the picture is decoded and fitted, to time that apart from the
// PNG encoding.
//   klavctl_prepare INPUT OUTPUT.png
//   klavctl_prepare --pixels INPUT
#include <cstdio>
#include <string>
#include <vector>

#include "media/input_file.h"
#include "media/picture_prep.h"
#include "panel/wire.h"

int main(int argc, char** argv) {
  bool pixels_only = argc == 3 && std::string(argv[1]) == "--pixels";
  if (argc != 3) {
    std::fprintf(stderr, "usage: klavctl_prepare INPUT OUTPUT.png | --pixels INPUT\n");
    return 2;
  }
  const char* input = pixels_only ? argv[2] : argv[1];
  std::vector<std::uint8_t> file;
  std::string error;
  media::Picture picture;
  if (!media::ReadFileStart(input, 1u << 30, file, error) ||
      !media::PreparePicture(file,
                             {panel::kScreenWidth, panel::kScreenHeight, media::Fit::Cover, {}},
                             picture, error)) {
    std::fprintf(stderr, "%s %s\n", input, error.c_str());
    return 1;
  }
  if (pixels_only) return picture.rgb.empty() ? 1 : 0;
  std::vector<std::uint8_t> png = media::EncodePng(picture);
  std::FILE* out = std::fopen(argv[2], "wb");
  bool written = out && std::fwrite(png.data(), 1, png.size(), out) == png.size();
  if (out) std::fclose(out);
  return written ? 0 : 1;
}
