/*
 * Opens, checks and reads a file through one Windows handle. Open stores the handle before its
 * checks, so the destructor closes it even after a refusal, and fills size_ only when they all
 * pass. Read needs a successful Open, since size_ caps what it fetches.
 */
#include <windows.h>

#include <algorithm>

#include "common/system_message.h"
#include "common/utf8_path.h"
#include "media/input_file.h"

namespace media {

namespace {

std::string Because(const char* what, DWORD error) {
  return std::string(what) + " (" + common::SystemMessage(error) + ")";
}

HANDLE HandleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

InputFile::~InputFile() {
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
}

bool InputFile::Open(const std::string& path, std::string& error, bool noLinks) {
  // Backup semantics let a directory open too, so that it is named as one.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (noLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE file = CreateFileW(common::PathFromUtf8(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    error = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND
                ? "does not exist"
                : Because("cannot be reached", failure);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) {
    error = Because("cannot be read", GetLastError());
    return false;
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = "is a directory, not a file";
    return false;
  }
  // With noLinks the link itself was opened, so its reparse attribute is still set and it is
  // refused here; pipes and consoles fail the disk test.
  if (GetFileType(file) != FILE_TYPE_DISK ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = "is not a regular file";
    return false;
  }
  size_ = (static_cast<std::uintmax_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return true;
}

bool InputFile::Read(std::uintmax_t limit, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::size_t got = bytes.size();
  // The limit counts bytes already held: with 100 held and a limit of 64, nothing is read and
  // nothing is lost.
  bytes.resize(std::max(got, static_cast<std::size_t>(std::min(size_, limit))));
  while (got < bytes.size()) {
    DWORD n = 0;
    // ReadFile counts in 32 bits, so a 3 GiB remainder goes in pieces of at most 1 GiB.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
    if (!ReadFile(HandleOf(handle_), bytes.data() + got, want, &n, nullptr)) {
      error = Because("cannot be read", GetLastError());
      return false;
    }
    // The file shrank since Open; the resize below drops the unfilled tail.
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return true;
}

}  // namespace media
