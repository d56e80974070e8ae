#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "media/scratch_folder.h"

namespace media {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::error_code failure;
  fs::path base = fs::temp_directory_path(failure);
  if (failure) return;
  // mkdtemp makes the folder with mode 0700 under a name no one else can take first.
  std::string name = (base / "klav-XXXXXX").string();
  if (mkdtemp(name.data())) path_ = name;
}

fs::path ScratchFolder::PrivateFile(const std::string& name) const {
  fs::path file = path_ / name;
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  return file;
}

ScratchFolder::~ScratchFolder() {
  std::error_code failure;
  if (made()) fs::remove_all(path_, failure);
}

}  // namespace media
