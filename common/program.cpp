/*
 * Looks for a companion program on disk before falling back to FindProgram().
 */
#include "common/program.h"

namespace common {

namespace fs = std::filesystem;

std::optional<fs::path> FindCompanion(const fs::path& program, const std::string& name) {
  // The extension carries over: ffmpeg.exe and "ffprobe" give ffprobe.exe.
  fs::path beside = program.parent_path() / fs::path(name).concat(program.extension().native());
  std::error_code failure;
  if (fs::is_regular_file(beside, failure)) return beside;
  return FindProgram(name);
}

}  // namespace common
