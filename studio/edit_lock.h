// One studio at a time on a configuration: the studio holds a lock beside the file while it
// runs, which the system lets go when the process ends however it ends. `show` and a second
// studio find it held and say that the file is being edited.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace studio {

class EditLock {
 public:
  // The lock of `config`, or nullptr when another process holds it.
  static std::unique_ptr<EditLock> Take(const std::filesystem::path& config);
  ~EditLock();
  EditLock(const EditLock&) = delete;
  EditLock& operator=(const EditLock&) = delete;

 private:
  EditLock(std::intptr_t handle, std::filesystem::path file)
      : handle_(handle), file_(std::move(file)) {}
  std::intptr_t handle_;
  std::filesystem::path file_;
};

// The file beside `config` that the lock is taken on.
std::filesystem::path LockFileOf(const std::filesystem::path& config);

// True when a studio edits `config` now. It only looks: it takes no lock and makes no file.
bool BeingEdited(const std::filesystem::path& config);

// The sentence for a configuration that a studio edits.
std::string BeingEditedSentence(const std::filesystem::path& config);

}  // namespace studio
