/*
 * Walks from the configuration's folder to the file's own folder one name part at a time, holding
 * a descriptor for the level reached, so each step is resolved against the folder already opened
 * and not against a path. The bytes then go to a temporary file in that last folder, which is
 * flushed, closed and renamed over the target.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "common/descriptor.h"
#include "studio/confined_folder.h"

namespace studio {

using common::Descriptor;

namespace {

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    // A signal that arrives before a byte is written is no failure. A short write is none either:
    // if 4 of 10 bytes go out, the next turn sends the other 6.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

WriteEnd WritePlainInside(const std::filesystem::path& folder, std::string_view name,
                          std::span<const std::uint8_t> bytes, std::string& why) {
  const std::string shown(name);
  // No O_NOFOLLOW here: the folder itself may be a link, only the parts of the name may not.
  Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) {
    why = "the configuration's folder cannot be opened: " + std::string(std::strerror(errno));
    return WriteEnd::Failed;
  }
  std::string_view rest = name;
  for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos;
       rest.remove_prefix(slash + 1)) {
    std::string part(rest.substr(0, slash));
    // EEXIST says only that the name is taken, perhaps by a file or a link; the openat below tells
    // which.
    if (mkdirat(directory.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
      why = part + " cannot be made: " + std::strerror(errno);
      return WriteEnd::Failed;
    }
    int next =
        openat(directory.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      why = "\"" + shown + "\" leads out of the configuration's folder (" + part +
            " is a link or no folder)";
      return errno == ELOOP || errno == ENOTDIR ? WriteEnd::Refused : WriteEnd::Failed;
    }
    directory.reset(next);
  }
  std::string leaf(rest);
  struct stat status {};
  // A leaf that does not exist fails this call and passes as a new file.
  if (fstatat(directory.get(), leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(status.st_mode)) {
    why = "\"" + shown + "\" is a link or no regular file: the studio writes only files of its own";
    return WriteEnd::Refused;
  }
  std::string temporary = "." + leaf + ".studio-" + std::to_string(getpid());
  Descriptor file(openat(directory.get(), temporary.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  // Flushed before the rename, so that the name does not come to stand for bytes that have not
  // reached the disk.
  bool written = file.get() >= 0 && WriteAll(file.get(), bytes) && fsync(file.get()) == 0;
  file.reset(-1);
  if (!written ||
      renameat(directory.get(), temporary.c_str(), directory.get(), leaf.c_str()) != 0) {
    why = shown + " cannot be written: " + std::strerror(errno);
    unlinkat(directory.get(), temporary.c_str(), 0);
    return WriteEnd::Failed;
  }
  return WriteEnd::Written;
}

}  // namespace studio
