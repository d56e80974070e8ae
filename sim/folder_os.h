// What the simulated panel's folder needs of the system beyond the standard library: a lock
// that processes sharing the folder take in turn, a rename that replaces its target, and files
// opened only as regular files of the folder itself. Anyone may have put a link, a FIFO, a
// device or a directory under a name of the folder: no link is followed, no open waits, no read
// is unbounded. One implementation per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sim::os {

// An open lock file. Lock waits until no other process holds it; Unlock lets the next one in.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Opens (making it when missing) the lock file, a regular file and no link; false with the
  // reason.
  bool Open(const std::filesystem::path& path, std::string& reason);
  bool Lock();
  void Unlock();

 private:
  std::intptr_t handle_ = -1;
};

// Puts `from` in the place of `to` in one step, replacing it (a link there is replaced, not
// followed).
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

enum class EntryKind { Missing, Regular, Other };

// What the folder holds under this name: a regular file, nothing, or anything else (a link of
// any kind, a directory, a FIFO, a device).
EntryKind KindOf(const std::filesystem::path& path);

enum class ReadEnd { Read, Missing, NotRegular, TooLarge, Failed };
struct FileRead {
  ReadEnd end = ReadEnd::Failed;
  std::vector<std::uint8_t> bytes;
};

// Reads a regular file of at most `limit` bytes, through no link and without waiting.
FileRead ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

// Makes `path` anew as a regular file that holds `bytes`: whatever had the name before goes
// first (a link is removed or replaced, never followed). False with the system's reason, and
// then nothing of its own is left under the name.
bool WriteNewFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                  std::string& reason);

// Whether this system can hold a file of this name (Windows cannot hold `*?|<>"`, control
// characters or its device names).
bool CanHoldName(const std::string& name);

}  // namespace sim::os
