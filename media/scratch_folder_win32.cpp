#include <fstream>
#include <random>
#include <string>

#include "media/scratch_folder.h"

namespace media {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::error_code failure;
  // The user's own temporary folder, which other users cannot enter.
  fs::path base = fs::temp_directory_path(failure);
  if (failure) return;
  std::random_device random;
  fs::path path = base / ("klav-" + std::to_string(random()) + std::to_string(random()));
  if (fs::create_directory(path, failure) && !failure) path_ = path;
}

fs::path ScratchFolder::PrivateFile(const std::string& name) const {
  fs::path file = path_ / name;
  std::ofstream made(file, std::ios::binary);
  return file;
}

ScratchFolder::~ScratchFolder() {
  std::error_code failure;
  if (made()) fs::remove_all(path_, failure);
}

}  // namespace media
