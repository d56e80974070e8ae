#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>

#include "common/system_message.h"
#include "sim/folder_os.h"

namespace sim::os {

namespace fs = std::filesystem;

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// FILE_FLAG_OPEN_REPARSE_POINT opens a link (a symbolic link, a junction) itself, never what
// it points at; the attributes then tell it from a file.
constexpr DWORD kOwnFile = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kNotAFile =
    FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }
  void Reset(HANDLE handle) {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

bool IsRegular(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         !(information.dwFileAttributes & kNotAFile);
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

bool FileLock::Open(const fs::path& path, std::string& reason) {
  // A missing lock is made with CREATE_NEW, which makes no file through a dangling link; one
  // that another process made in the meantime is opened on the second round.
  Handle file(INVALID_HANDLE_VALUE);
  for (int round = 0; round < 2 && file.Get() == INVALID_HANDLE_VALUE; ++round) {
    file.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_EXISTING, kOwnFile, nullptr));
    if (file.Get() != INVALID_HANDLE_VALUE || !IsMissing(GetLastError())) break;
    file.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           CREATE_NEW, kOwnFile, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file.Get() == INVALID_HANDLE_VALUE) {
    reason = common::SystemMessage(GetLastError());
    return false;
  }
  if (!IsRegular(file.Get())) {
    reason = path.filename().string() + " is no regular file";
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file.Release());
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

EntryKind KindOf(const fs::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return IsMissing(GetLastError()) ? EntryKind::Missing : EntryKind::Other;
  return attributes & kNotAFile ? EntryKind::Other : EntryKind::Regular;
}

FileRead ReadRegularFile(const fs::path& path, std::size_t limit) {
  FileRead result;
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, kOwnFile,
                          nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    result.end = IsMissing(error) ? ReadEnd::Missing
                 : error == ERROR_ACCESS_DENIED && KindOf(path) == EntryKind::Other
                     ? ReadEnd::NotRegular
                     : ReadEnd::Failed;
    return result;
  }
  if (!IsRegular(file.Get())) {
    result.end = ReadEnd::NotRegular;
    return result;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) return result;
  if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > limit) {
    result.end = ReadEnd::TooLarge;
    return result;
  }
  // One byte past the limit tells a file that grew beyond it since its size was taken.
  result.bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);
  std::size_t done = 0;
  while (done < result.bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), result.bytes.data() + done,
                  static_cast<DWORD>(result.bytes.size() - done), &got, nullptr))
      return result;
    if (got == 0) break;
    done += got;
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

namespace {

// Names tried beside a file whose name is taken, before the write gives up.
constexpr int kSiblingAttempts = 16;

bool WriteTo(HANDLE file, const std::vector<std::uint8_t>& bytes, std::string& reason) {
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    DWORD ask = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
    if (!WriteFile(file, bytes.data() + done, ask, &written, nullptr) || written == 0) {
      reason = common::SystemMessage(GetLastError());
      return false;
    }
    done += written;
  }
  return true;
}

// A file made here and now, never one that was there: CREATE_NEW fails on any name that
// exists, a link included, and follows none.
bool WriteCreated(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& reason,
                  DWORD& error) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kOwnFile, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    reason = common::SystemMessage(error);
    return false;
  }
  bool written = WriteTo(file.Get(), bytes, reason);
  if (!CloseHandle(file.Release()) && written) {
    reason = common::SystemMessage(GetLastError());
    written = false;
  }
  if (!written) DeleteFileW(path.c_str());
  return written;
}

}  // namespace

// What has the name is never deleted, only replaced by a rename: a deletion through a link can
// reach the file it points at where links are not reparse points (Wine's view of a Unix link).
bool WriteNewFile(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                  std::string& reason) {
  DWORD error = 0;
  if (WriteCreated(path, bytes, reason, error)) return true;
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < kSiblingAttempts; ++attempt) {
    fs::path sibling = path;
    sibling += L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    if (!WriteCreated(sibling, bytes, reason, error)) {
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    if (MoveFileExW(sibling.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    reason = common::SystemMessage(GetLastError());
    DeleteFileW(sibling.c_str());
    return false;
  }
  return false;
}

// Windows reserves these names with any extension, in any case, and ignores trailing dots and
// spaces; `*?|<>"` and control characters cannot be in a name at all.
bool CanHoldName(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 ||
        std::string_view("*?|<>\"").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  std::string stem = name.substr(0, name.find('.'));
  stem = stem.substr(0, stem.find_last_not_of(' ') + 1);
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (stem == device) return false;
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
      stem[3] <= '9')
    return false;
  return true;
}

}  // namespace sim::os
