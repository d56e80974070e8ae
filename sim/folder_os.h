// What the simulated panel's folder needs of the system beyond the standard library: a lock
// that processes sharing the folder take in turn and a rename that replaces its target. One
// implementation per system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace sim::os {

// An open lock file. Lock waits until no other process holds it; Unlock lets the next one in.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Opens (making it when missing) the lock file; false with the system's reason.
  bool Open(const std::filesystem::path& path, std::string& reason);
  bool Lock();
  void Unlock();

 private:
  std::intptr_t handle_ = -1;
};

// Puts `from` in the place of `to` in one step, replacing it.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sim::os
