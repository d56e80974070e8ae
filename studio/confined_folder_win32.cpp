/*
 * Builds the target's path part by part, making each folder and looking at its attributes before
 * going deeper, then writes a temporary file beside the target and moves it into place. Both
 * checks must allow for the value that reports a failed query, since it has every bit set.
 */
#include <windows.h>

#include "common/utf8_path.h"
#include "studio/confined_folder.h"

namespace studio {

namespace {

// A link, a junction or a mount point: anything that would lead elsewhere.
bool Leads(DWORD attributes) {
  // Without the first test a missing file would count as a link, because INVALID_FILE_ATTRIBUTES
  // has the reparse bit set too.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

WriteEnd WritePlainInside(const std::filesystem::path& folder, std::string_view name,
                          std::span<const std::uint8_t> bytes, std::string& why) {
  const std::string shown(name);
  // Windows opens by path: each part is checked for a reparse point before the next is used.
  std::filesystem::path path = folder;
  std::string_view rest = name;
  for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos;
       rest.remove_prefix(slash + 1)) {
    path /= common::PathFromUtf8(std::string(rest.substr(0, slash)));
    // The result is not needed: the call also fails for a folder that exists, and the attributes
    // read next decide.
    CreateDirectoryW(path.c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (Leads(attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        attributes == INVALID_FILE_ATTRIBUTES) {
      why = "\"" + shown + "\" leads out of the configuration's folder";
      return attributes == INVALID_FILE_ATTRIBUTES ? WriteEnd::Failed : WriteEnd::Refused;
    }
  }
  std::filesystem::path leaf = path / common::PathFromUtf8(std::string(rest));
  DWORD attributes = GetFileAttributesW(leaf.c_str());
  // A missing leaf passes, as a file to be made.
  if (Leads(attributes) ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
    why = "\"" + shown + "\" is a link or no regular file: the studio writes only files of its own";
    return WriteEnd::Refused;
  }
  std::filesystem::path temporary = leaf;
  temporary += L".studio-" + std::to_wstring(GetCurrentProcessId());
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = file != INVALID_HANDLE_VALUE;
  for (std::size_t done = 0; written && done < bytes.size();) {
    // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB. The explicit
    // template argument also keeps a min macro from windows.h from expanding here.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    written = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  if (file != INVALID_HANDLE_VALUE) {
    written = FlushFileBuffers(file) && written;
    // Closed before the move: the file was opened with no sharing, so it could not be renamed
    // while this handle is open.
    CloseHandle(file);
  }
  if (!written || !MoveFileExW(temporary.c_str(), leaf.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = shown + " cannot be written (Windows error " + std::to_string(GetLastError()) + ")";
    DeleteFileW(temporary.c_str());
    return WriteEnd::Failed;
  }
  return WriteEnd::Written;
}

}  // namespace studio
