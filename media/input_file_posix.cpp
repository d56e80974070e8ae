#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "media/input_file.h"

namespace media {

namespace {

std::string Because(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

}  // namespace

InputFile::~InputFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool InputFile::Open(const std::string& path, std::string& error, bool noLinks) {
  // Non-blocking, so that a FIFO's open returns at once; fstat then refuses it.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0);
  int fd = open(path.c_str(), flags);
  if (fd < 0) {
    int failure = errno;
    if (failure == ENOENT)
      error = "does not exist";
    else if (failure == ELOOP && noLinks)
      error = "is a link, not a regular file";
    else
      error = Because("cannot be reached", failure);
    return false;
  }
  handle_ = fd;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    error = Because("cannot be read", errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error = "is a directory, not a file";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "is not a regular file";
    return false;
  }
  // Reads and programs given the descriptor wait as on any file.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_ = static_cast<std::uintmax_t>(status.st_size);
  return true;
}

bool InputFile::Read(std::uintmax_t limit, std::vector<std::uint8_t>& bytes, std::string& error) {
  // The file may have grown since it was measured: the limit and the size bound the read.
  std::size_t got = bytes.size();
  bytes.resize(std::max(got, static_cast<std::size_t>(std::min(size_, limit))));
  while (got < bytes.size()) {
    ssize_t n = read(static_cast<int>(handle_), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Because("cannot be read", errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace media
