/*
 * Opens and reads the host's files through Win32, carrying each HANDLE as an integer so that the
 * shared header needs no system types. A handle from OpenHostFile serves the other calls until
 * CloseHostFile ends it.
 */
#include <windows.h>

#include "sim/host_file.h"

namespace sim::os {

namespace {

HANDLE AsHandle(std::intptr_t file) {
  return reinterpret_cast<HANDLE>(file);
}

}  // namespace

std::intptr_t OpenHostFile(const char* path, std::uint32_t& error) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    // INVALID_HANDLE_VALUE is -1 as an integer, the same value as kNoHostFile.
    return kNoHostFile;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

std::uint32_t HostFileType(std::intptr_t file) {
  return GetFileType(AsHandle(file));
}

bool HostFileSize(std::intptr_t file, std::int64_t& size) {
  ::LARGE_INTEGER value;
  if (!GetFileSizeEx(AsHandle(file), &value)) return false;
  size = value.QuadPart;
  return true;
}

bool ReadHostFile(std::intptr_t file, void* buffer, std::uint32_t length, std::uint32_t& got) {
  // A local DWORD takes the count, so `got` changes only when the read succeeds.
  DWORD read = 0;
  if (!ReadFile(AsHandle(file), buffer, length, &read, nullptr)) return false;
  got = read;
  return true;
}

void CloseHostFile(std::intptr_t file) {
  CloseHandle(AsHandle(file));
}

}  // namespace sim::os
