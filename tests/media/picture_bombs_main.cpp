// klav_picture_bombs FOLDER: writes the picture bombs there, for the tests of the roads around
// the decoders (upload, klav_media, the simulated screen, the Python package).
#include <cstdio>
#include <fstream>
#include <string>

#include "picture_bombs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: klav_picture_bombs FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Within the panel's 3 MB picture file: 12 s before text chunks were skipped.
  const std::pair<const char*, bombs::Bytes> files[] = {
      {"text-chunks.png", bombs::PngOfTextChunks(375)},
      {"scans.jpg", bombs::JpegOfScans(10000, 496)},
      {"lossless-100mp.webp", bombs::LosslessWebp(10000, 10000)},
  };
  for (const auto& [name, bytes] : files) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  std::printf("klav_picture_bombs: wrote %zu files\n", std::size(files));
  return 0;
}
