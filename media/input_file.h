// The file a user names, read without surprises: a directory, a missing or unreadable file
// each get their own sentence instead of an exception, and a file is opened once and checked
// and read through that one descriptor, so that no rename between a check and a read (a FIFO put
// in a file's place) changes what is read. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

// An open regular file. The platform's part (input_file_posix.cpp, input_file_win32.cpp) opens
// without waiting and reads; the rest is common.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens the regular file at `path`, following links unless `noLinks`; false with `error`
  // completing a sentence that starts with the path ("does not exist", "is a directory, not a
  // file", ...).
  bool Open(const std::string& path, std::string& error, bool noLinks = false);
  std::uintmax_t size() const { return size_; }
  // Reads on from where the last read ended, appending to `bytes` until it holds `limit` bytes
  // or the file ends: a file's start, then the rest of it, from the one descriptor. False with
  // `error` as above.
  bool Read(std::uintmax_t limit, std::vector<std::uint8_t>& bytes, std::string& error);
  // The descriptor (a HANDLE on Windows), for a program that reads the file.
  std::intptr_t handle() const { return handle_; }

 private:
  std::intptr_t handle_ = -1;
  std::uintmax_t size_ = 0;
};

// The size of the regular file at `path`; false with `error` as above.
bool RegularFileSize(const std::string& path, std::uintmax_t& size, std::string& error);

// At most `limit` bytes from the start of the file; false with `error` as above.
bool ReadFileStart(const std::string& path, std::uintmax_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error);

// True when `path` ends with `suffix`, letter case aside.
bool EndsWithNoCase(const std::string& path, const char* suffix);

}  // namespace media
