// The host's own files, which the library's path reads open through the simulated seam: real
// files, opened as the platform opens them for those reads. One implementation per system.
#pragma once

#include <cstdint>

namespace sim::os {

inline constexpr std::intptr_t kNoHostFile = -1;

// Error codes and file types are the platform's own numbers (hid/platform.h); this header does
// not include it, so that the Windows side can include the system's headers instead.
//
// Opens a file for reading without waiting (a FIFO's open does not block); kNoHostFile with
// the platform's error code in `error` when it cannot be opened.
std::intptr_t OpenHostFile(const char* path, std::uint32_t& error);
// FILE_TYPE_DISK for a regular file, else the platform's other file types.
std::uint32_t HostFileType(std::intptr_t file);
bool HostFileSize(std::intptr_t file, std::int64_t& size);
// Reads up to `length` bytes; false on an error, with `got` 0 at the file's end.
bool ReadHostFile(std::intptr_t file, void* buffer, std::uint32_t length, std::uint32_t& got);
void CloseHostFile(std::intptr_t file);

}  // namespace sim::os
