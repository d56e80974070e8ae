// A folder of klav's own for a helper program's files, that no other user can enter (mode 0700
// in the system's temporary folder; on Windows the user's own temporary folder), removed with
// everything in it. One implementation of the making per system.
#pragma once

#include <filesystem>
#include <string>

namespace media {

class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  // Makes an empty file of that name in the folder that only this user may read (mode 0600),
  // for a program to write over, and returns its path.
  std::filesystem::path PrivateFile(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace media
