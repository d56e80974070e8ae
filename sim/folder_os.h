// What the simulated panel's folder needs of the system beyond the standard library: a lock
// that processes sharing the folder take in turn, a rename that replaces its target, and running
// a helper program found on PATH. One implementation per system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

  // Opens (making it when missing) the lock file; false with the system's reason.
  bool Open(const std::filesystem::path& path, std::string& reason);
  bool Lock();
  void Unlock();

 private:
  std::intptr_t handle_ = -1;
};

// Puts `from` in the place of `to` in one step, replacing it.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The program of that name in a folder of PATH, if there is one.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// Runs the program with these arguments, no shell between, its output discarded; true when it
// ran and exited with 0. Arguments are paths so that they reach it in the system's own encoding.
bool RunProgram(const std::filesystem::path& program,
                const std::vector<std::filesystem::path>& arguments);

}  // namespace sim::os
