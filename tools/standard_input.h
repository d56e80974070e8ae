// "-" as a file argument: standard input, kept in a temporary file while a command reads it, so
// that every way a file is read (sniffed, decoded, handed to ffmpeg, sent as it is) serves it.
#pragma once

#include <filesystem>
#include <string>

namespace tools {

// The file argument that names standard input, and what messages call it.
inline constexpr char kStandardInputArgument[] = "-";
inline constexpr char kStandardInputName[] = "standard input";

class SpooledInput {
 public:
  SpooledInput() = default;
  SpooledInput(const SpooledInput&) = delete;
  SpooledInput& operator=(const SpooledInput&) = delete;
  // Removes the temporary file and its folder.
  ~SpooledInput();

  // Copies standard input, byte for byte, into a new temporary file; false with `error` a
  // sentence when that fails.
  bool Spool(std::string& error);
  // The temporary file, as UTF-8.
  std::string File() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace tools
