#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "hid/platform.h"
#include "sim/host_file.h"

namespace sim::os {

using namespace platform;

namespace {

DWORD ErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_GEN_FAILURE;
}

}  // namespace

std::intptr_t OpenHostFile(const char* path, DWORD& error) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrorOf(errno);
    return kNoHostFile;
  }
  return fd;
}

DWORD HostFileType(std::intptr_t file) {
  struct stat status;
  if (fstat(static_cast<int>(file), &status) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISREG(status.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

// The size is where the file ends, as the platform's own size query reports it: a file that
// cannot seek to its end (a kernel status file) has none.
bool HostFileSize(std::intptr_t file, std::int64_t& size) {
  int fd = static_cast<int>(file);
  off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
  size = end;
  return true;
}

bool ReadHostFile(std::intptr_t file, void* buffer, DWORD length, DWORD& got) {
  ssize_t n;
  do n = read(static_cast<int>(file), buffer, length);
  while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  got = static_cast<DWORD>(n);
  return true;
}

void CloseHostFile(std::intptr_t file) {
  close(static_cast<int>(file));
}

}  // namespace sim::os
