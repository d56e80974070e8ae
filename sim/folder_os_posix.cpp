/*
 * Does the folder's file work on POSIX descriptors. Each open carries the flags in kOwnFile, and
 * what was opened is then judged through its descriptor, not its name, so a name swapped in
 * between cannot change the answer. An Fd owns the descriptor on every early return; only a lock
 * file's outlives its function, handed over to FileLock. Lock and Unlock need an Open that
 * succeeded before them.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/folder_os.h"

namespace sim::os {

namespace fs = std::filesystem;

namespace {

// O_NOFOLLOW refuses a link; O_NONBLOCK keeps a FIFO's open from waiting for its other end.
constexpr int kOwnFile = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }
  // Hands the descriptor to the caller; the -1 left behind keeps the destructor from closing it as
  // well.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool IsRegular(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

FileLock::~FileLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool FileLock::Open(const fs::path& path, std::string& reason) {
  Fd fd(open(path.c_str(), O_RDWR | O_CREAT | kOwnFile, 0666));
  if (fd.Get() < 0) {
    reason = errno == ELOOP ? path.filename().string() + " is a link" : std::strerror(errno);
    return false;
  }
  if (!IsRegular(fd.Get())) {
    reason = path.filename().string() + " is no regular file";
    return false;
  }
  // handle_ is set only after both checks, so a failed first Open leaves it at -1 and the
  // destructor closes nothing.
  handle_ = fd.Release();
  return true;
}

bool FileLock::Lock() {
  int result;
  // flock sleeps until the lock is free, and a signal may wake it early with EINTR. That is no
  // refusal, so it asks again.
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

EntryKind KindOf(const fs::path& path) {
  struct stat status;
  // lstat describes a link itself, where stat would describe its target. An error other than
  // ENOENT answers Other, so a name that cannot be examined is not taken for a free one.
  if (lstat(path.c_str(), &status) != 0)
    return errno == ENOENT ? EntryKind::Missing : EntryKind::Other;
  return S_ISREG(status.st_mode) ? EntryKind::Regular : EntryKind::Other;
}

FileRead ReadRegularFile(const fs::path& path, std::size_t limit) {
  FileRead result;
  Fd fd(open(path.c_str(), O_RDONLY | kOwnFile));
  if (fd.Get() < 0) {
    result.end = errno == ENOENT  ? ReadEnd::Missing
                 : errno == ELOOP ? ReadEnd::NotRegular
                                  : ReadEnd::Failed;
    return result;
  }
  struct stat status;
  if (fstat(fd.Get(), &status) != 0) return result;
  if (!S_ISREG(status.st_mode)) {
    result.end = ReadEnd::NotRegular;
    return result;
  }
  // Checked before the buffer is sized, so the limit also bounds the memory asked for.
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limit) {
    result.end = ReadEnd::TooLarge;
    return result;
  }
  // One byte past the limit tells a file that grew beyond it since its size was taken.
  result.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t done = 0;
  // With a limit of 10 and a size of 10 the buffer holds 11 bytes: a file that has not grown stops
  // at 10, one that has grown fills the eleventh and ends as TooLarge.
  while (done < result.bytes.size()) {
    ssize_t n = read(fd.Get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return result;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > limit) {
    result.end = ReadEnd::TooLarge;
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(done);
  result.end = ReadEnd::Read;
  return result;
}

bool WriteNewFile(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                  std::string& reason) {
  // unlink takes away a link, not its target. A name that is already free is no error.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    reason = std::strerror(errno);
    return false;
  }
  // O_EXCL with O_CREAT follows no link: a name that came back in the meantime fails.
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOwnFile, 0666));
  if (fd.Get() < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // A file made here that cannot be written whole goes again.
  auto failed = [&path, &reason](const char* why) {
    // The reason is copied before unlink runs, since that call may change errno and the text
    // strerror returned.
    reason = why;
    unlink(path.c_str());
    return false;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, or the loop could go round without progress.
    if (n <= 0) return failed(n < 0 ? std::strerror(errno) : "the write ends early");
    done += static_cast<std::size_t>(n);
  }
  // Closed by hand because some file systems report a failed write only at close. Release comes
  // first, so the destructor does not close the same number again.
  if (close(fd.Release()) != 0) return failed(std::strerror(errno));
  return true;
}

bool CanHoldName(const std::string&) {
  return true;
}

}  // namespace sim::os
