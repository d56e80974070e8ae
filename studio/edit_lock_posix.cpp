#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "studio/edit_lock.h"

namespace studio {

std::unique_ptr<EditLock> EditLock::Take(const std::filesystem::path& config) {
  std::filesystem::path file = LockFileOf(config);
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A folder the studio cannot write keeps no lock: the save would fail there anyway.
  if (fd < 0) return std::unique_ptr<EditLock>(new EditLock(-1, {}));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<EditLock>(new EditLock(fd, file));
}

bool BeingEdited(const std::filesystem::path& config) {
  int fd = open(LockFileOf(config).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared lock: lookers do not exclude each other, only the studio's exclusive one.
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
  close(fd);
  return held;
}

EditLock::~EditLock() {
  if (handle_ < 0) return;
  unlink(file_.c_str());
  close(static_cast<int>(handle_));
}

}  // namespace studio
