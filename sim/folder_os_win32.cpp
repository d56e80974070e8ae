#include <windows.h>

#include <string_view>

#include "sim/folder_os.h"

namespace sim::os {

namespace fs = std::filesystem;

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

// One argument as the C runtime's command-line parser reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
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
    reason = SystemMessage(GetLastError());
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

std::optional<fs::path> FindProgram(const std::string& name) {
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::wstring_view folders(path);
  while (!folders.empty()) {
    std::size_t end = folders.find(L';');
    std::wstring_view folder = folders.substr(0, end);
    if (!folder.empty()) {
      fs::path candidate = fs::path(folder) / (name + ".exe");
      std::error_code error;
      if (fs::is_regular_file(candidate, error)) return candidate;
    }
    if (end == std::wstring_view::npos) break;
    folders.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool RunProgram(const fs::path& program, const std::vector<fs::path>& arguments) {
  std::wstring line;
  AppendQuoted(line, program.wstring());
  for (const auto& argument : arguments) {
    line += L' ';
    AppendQuoted(line, argument.wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  DWORD code = 1;
  bool finished = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return finished && code == 0;
}

}  // namespace sim::os
