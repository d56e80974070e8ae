// Prepares one picture as `klavctl upload` does for the upright panel (240x320, cover, black)
// and writes the PNG: the process that bench/pictures.sh times and whose output it compares.
//   klavctl_prepare INPUT OUTPUT.png
#include <cstdio>
#include <string>
#include <vector>

#include "media/input_file.h"
#include "media/picture_prep.h"
#include "panel/wire.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: klavctl_prepare INPUT OUTPUT.png\n");
    return 2;
  }
  std::vector<std::uint8_t> file;
  std::string error;
  media::Picture picture;
  if (!media::ReadFileStart(argv[1], 1u << 30, file, error) ||
      !media::PreparePicture(file,
                             {panel::kScreenWidth, panel::kScreenHeight, media::Fit::Cover, {}},
                             picture, error)) {
    std::fprintf(stderr, "%s %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<std::uint8_t> png = media::EncodePng(picture);
  std::FILE* out = std::fopen(argv[2], "wb");
  bool written = out && std::fwrite(png.data(), 1, png.size(), out) == png.size();
  if (out) std::fclose(out);
  return written ? 0 : 1;
}
