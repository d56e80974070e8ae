#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/folder_os.h"

namespace sim::os {

namespace fs = std::filesystem;

FileLock::~FileLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool FileLock::Open(const fs::path& path, std::string& reason) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  handle_ = fd;
  return true;
}

bool FileLock::Lock() {
  int result;
  do result = flock(static_cast<int>(handle_), LOCK_EX);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

void FileLock::Unlock() {
  flock(static_cast<int>(handle_), LOCK_UN);
}

bool RenameReplacing(const fs::path& from, const fs::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace sim::os
