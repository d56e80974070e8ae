#include <windows.h>

#include "media/system_message.h"
#include "sim/folder_os.h"

namespace sim::os {

namespace fs = std::filesystem;

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

bool FileLock::Open(const fs::path& path, std::string& reason) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = media::SystemMessage(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool FileLock::Lock() {
  OVERLAPPED whole{};
  return LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole) != 0;
}

void FileLock::Unlock() {
  OVERLAPPED whole{};
  UnlockFileEx(AsHandle(handle_), 0, 1, 0, &whole);
}

bool RenameReplacing(const fs::path& from, const fs::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace sim::os
