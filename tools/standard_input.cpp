/*
 * Copies standard input into a file in a fresh temporary folder, so that code which needs a path
 * can read it. Spool must succeed before File is used, and destroying the object removes the copy,
 * so keep it alive while the file is in use.
 */
#include "tools/standard_input.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/utf8_path.h"

namespace tools {

namespace {

constexpr char kSpoolFile[] = "input";
constexpr int kFolderAttempts = 16;
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

// The error_code form keeps a failed removal from throwing out of the destructor.
SpooledInput::~SpooledInput() {
  std::error_code error;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

bool SpooledInput::Spool(std::string& error) {
#ifdef _WIN32
  // Bytes as they come: the C runtime would otherwise turn line ends and stop at Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::error_code failure;
  std::filesystem::path temp = std::filesystem::temp_directory_path(failure);
  if (failure) {
    error = "standard input cannot be kept: there is no temporary folder";
    return false;
  }
  // A folder of its own, made new, so that no file another user placed is written through.
  std::mt19937_64 random(static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
  // create_directory answers false for a name that already exists, and another random name is
  // tried. folder_ is set only for a folder made here, so the destructor cannot remove someone
  // else's.
  for (int attempt = 0; attempt < kFolderAttempts && folder_.empty(); ++attempt) {
    std::filesystem::path folder = temp / ("klavctl-stdin-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder, failure)) folder_ = folder;
  }
  if (folder_.empty()) {
    error = "standard input cannot be kept: no folder can be made in " + common::Utf8Of(temp);
    return false;
  }
  std::ofstream out(folder_ / kSpoolFile, std::ios::binary);
  std::vector<char> chunk(kChunk);
  std::size_t read = 0;
  // fread answers 0 both at the end and on an error, which ferror tells apart below. An input of
  // 150000 bytes is written as 65536, 65536 and 18928.
  while (out && (read = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0)
    out.write(chunk.data(), static_cast<std::streamsize>(read));
  bool readFailed = std::ferror(stdin) != 0;
  // Closing flushes the last bytes, so a full disk may show only now; test out after this.
  out.close();
  if (readFailed || !out) {
    error = readFailed ? "standard input cannot be read"
                       : "standard input cannot be kept in " + common::Utf8Of(folder_);
    return false;
  }
  return true;
}

std::string SpooledInput::File() const {
  return common::Utf8Of(folder_ / kSpoolFile);
}

}  // namespace tools
