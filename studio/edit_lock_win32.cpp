#include <windows.h>

#include "studio/edit_lock.h"

namespace studio {

std::unique_ptr<EditLock> EditLock::Take(const std::filesystem::path& config) {
  std::filesystem::path file = LockFileOf(config);
  // Opened for no one else, and gone when the last handle closes.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return nullptr;
    return std::unique_ptr<EditLock>(new EditLock(-1, {}));
  }
  return std::unique_ptr<EditLock>(new EditLock(reinterpret_cast<std::intptr_t>(handle), file));
}

bool BeingEdited(const std::filesystem::path& config) {
  // The studio's file exists only while it is held, opened for no one else.
  HANDLE handle = CreateFileW(LockFileOf(config).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

EditLock::~EditLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace studio
