// Running a helper program such as ffmpeg: found on PATH, started with no shell between, so
// that no character of an argument means anything to a command interpreter, and stopped with
// everything it started (its process group; on Windows its job) when it runs past its time,
// when its caller asks, once its first line is read where that is all that is wanted, and when
// the calling process ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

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
  // Called with each line of its stdout, without the line break (a line is cut at
  // kMaxOutputLine bytes); empty discards stdout.
  std::function<void(std::string_view)> onOutputLine;
  // The program, and all it started, ends once its first line is read: Succeeded then.
  bool firstLineOnly = false;
  // An open file (a descriptor, a HANDLE on Windows) the program gets as its stdin; -1 gives
  // it an empty one.
  std::intptr_t input = -1;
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

// How a program of the ffmpeg family is told to read the file given as its stdin (`input`),
// which the caller opened from `file`: on Linux it reopens that very file, seeking, through
// /dev/stdin, so that no name another user may swap reaches it; Windows's ffmpeg cannot reopen
// its stdin as a file that seeks, and there it gets the name.
std::filesystem::path InputUrl(const std::filesystem::path& file);

// Runs the program with stdin empty (or `input`) and waits for it: Succeeded when it exited with 0.
// On Windows the program runs in a job that is killed with the calling process, however it ends.
ProgramEnd RunProgram(const std::filesystem::path& program, const ProgramRun& run);

}  // namespace common
