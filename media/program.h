// Running a helper program such as ffmpeg: found on PATH, started with no shell between, so
// that no character of an argument means anything to a command interpreter, and stopped when it
// runs past its time, when its caller asks, or (on Windows) when the calling process ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// The program of that name that comes with `program` (as ffprobe with ffmpeg): in the same
// folder, else on PATH.
std::optional<std::filesystem::path> FindCompanion(const std::filesystem::path& program,
                                                   const std::string& name);

// What to tell a user who has no ffmpeg (and ffprobe), in this system's way of getting it.
extern const char* const kFfmpegInstallHint;

// The program of that name in a folder of PATH (with ".exe" on Windows), if there is one.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

struct ProgramRun {
  // Paths, so that file names reach the program in the system's own encoding.
  std::vector<std::filesystem::path> arguments;
  // The program is killed once it has run this long.
  std::chrono::milliseconds timeLimit{0};
  // Where its stderr goes; empty discards it.
  std::filesystem::path errorLog;
  // Called with each line of its stdout, without the line break; empty discards stdout.
  std::function<void(std::string_view)> onOutputLine;
  // Asked at least every kStopCheck while the program runs; true kills it.
  std::function<bool()> stopRequested;
};

// How long a stop request waits at most before the program is killed.
inline constexpr std::chrono::milliseconds kStopCheck{100};

enum class ProgramEnd { Succeeded, Failed, TimedOut, Stopped, NotStarted };

// A file as ffmpeg's file protocol names it, so that no part of its name reads as another
// protocol or an option.
inline std::filesystem::path FileUrl(const std::filesystem::path& file) {
  return std::filesystem::path("file:").concat(file.native());
}

// Runs the program with stdin empty and waits for it: Succeeded when it exited with 0. On
// Windows the program runs in a job that is killed with the calling process, however it ends.
ProgramEnd RunProgram(const std::filesystem::path& program, const ProgramRun& run);

}  // namespace media
