/*
 * Re-encodes a clip by running ffmpeg through the system shell, again and again at falling
 * bitrates until the result fits the byte limit. PrepareClip drives it: it makes a scratch folder,
 * has Transcode write the MP4 there, checks the size, then either loads the file into memory or
 * works out a new rate for the next run. Only a result that is too large leads to another run; an
 * ffmpeg failure ends the work with the last line of its log as the reason. The platform block at
 * the top hides how pipes, quoting and PATH differ.
 */
#include "tools/clip_prep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "tools/input_file.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tools {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kPathListSeparator = ';';
constexpr char kFfmpegName[] = "ffmpeg.exe";
std::FILE* OpenPipe(const std::string& command) {
  // cmd.exe drops the outermost quotes of the line it runs: give it a pair to drop.
  return _popen(("\"" + command + "\"").c_str(), "r");
}
int ClosePipe(std::FILE* pipe) {
  return _pclose(pipe);
}
// Asks about stderr, not stdout, because the progress line is written there.
bool OnTerminal() {
  return _isatty(_fileno(stderr));
}
std::string Quote(const std::string& text) {
  return "\"" + text + "\"";
}
#else
constexpr char kPathListSeparator = ':';
constexpr char kFfmpegName[] = "ffmpeg";
std::FILE* OpenPipe(const std::string& command) {
  return popen(command.c_str(), "r");
}
int ClosePipe(std::FILE* pipe) {
  return pclose(pipe);
}
bool OnTerminal() {
  return isatty(fileno(stderr));
}
std::string Quote(const std::string& text) {
  // A single-quoted shell string cannot hold a single quote, so each one closes the string, adds
  // an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
#endif

// The quality the first attempt aims at; only a clip that comes out too large gets a bitrate.
constexpr char kFirstRate[] = "-crf 23";
// Counts the quality-based first run too, so at most five bitrates are tried after it.
constexpr int kMaxAttempts = 6;
// Each new bitrate leaves room for the encoder's overshoot and shrinks by at least a fifth.
constexpr double kHeadroom = 0.92;
constexpr double kMinShrink = 0.8;
constexpr double kMinBitsPerSecond = 16'000;

// A folder of its own for ffmpeg's output, removed with everything in it.
class ScratchFolder {
 public:
  // The random name makes a clash unlikely, and create_directory answers false for a folder that
  // already exists. Such a folder is therefore never taken over, nor deleted by the destructor.
  ScratchFolder() {
    std::error_code failure;
    fs::path base = fs::temp_directory_path(failure);
    std::random_device random;
    path_ = base / ("klavctl-" + std::to_string(random()) + std::to_string(random()));
    made_ = !failure && fs::create_directory(path_, failure) && !failure;
  }
  // Uses the error_code form so that a failed removal does not throw out of a destructor.
  ~ScratchFolder() {
    std::error_code failure;
    if (made_) fs::remove_all(path_, failure);
  }
  bool made() const { return made_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool made_ = false;
};

// Each fit ends at exactly width x height with square pixels. For a 1920x1080 clip on a 480x480
// panel, Contain scales to 480x270 and pads 105 rows above and below, while Cover scales to about
// 853x480 and crops the middle.
std::string Filter(const ClipRequest& r) {
  std::string size = std::to_string(r.width) + ":" + std::to_string(r.height);
  switch (r.fit) {
    case Fit::Stretch:
      return "scale=" + size + ",setsar=1";
    case Fit::Contain: {
      char colour[16];
      std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", r.background.r, r.background.g,
                    r.background.b);
      return "scale=" + size +
             ":force_original_aspect_ratio=decrease:force_divisible_by=2,pad=" + size +
             ":(ow-iw)/2:(oh-ih)/2:color=" + colour + ",setsar=1";
    }
    case Fit::Cover:
      break;
  }
  return "scale=" + size + ":force_original_aspect_ratio=increase,crop=" + size + ",setsar=1";
}

struct Run {
  bool ok = false;
  double seconds = 0;  // how long the output plays
};

// One ffmpeg run; its progress arrives as key=value lines on the pipe.
Run Transcode(const std::string& ffmpeg, const std::string& input, const fs::path& output,
              const fs::path& log, const ClipRequest& request, const std::string& rate) {
  // The file: prefix keeps ffmpeg from taking a colon in a path for a protocol. Progress goes to
  // stdout, which is the pipe, while errors go to the log, so the two never mix. The rate stays
  // unquoted because it holds several arguments, and -y lets a later attempt overwrite the earlier
  // output.
  std::string command = Quote(ffmpeg) + " -hide_banner -loglevel error -nostdin -y -i " +
                        Quote("file:" + input) + " -map 0:v:0 -an -sn -dn -vf " +
                        Quote(Filter(request)) + " -fpsmax " + std::to_string(request.maxFps) +
                        " -c:v libx264 -profile:v baseline -pix_fmt yuv420p " + rate +
                        " -movflags +faststart -progress pipe:1 -nostats -f mp4 " +
                        Quote("file:" + output.string()) + " 2>" + Quote(log.string());
  Run run;
  std::FILE* pipe = OpenPipe(command);
  if (!pipe) return run;
  bool terminal = OnTerminal();
  bool shown = false;
  char line[256];
  long long frame = 0, microseconds = 0;
  // Reading until the end also keeps ffmpeg from stalling on a full pipe. Each block of progress
  // lines closes with progress=, so by then the frame and the time belong to the same report.
  while (std::fgets(line, sizeof line, pipe)) {
    if (std::strncmp(line, "frame=", 6) == 0) frame = std::atoll(line + 6);
    if (std::strncmp(line, "out_time_us=", 12) == 0) microseconds = std::atoll(line + 12);
    if (terminal && std::strncmp(line, "progress=", 9) == 0) {
      std::fprintf(stderr, "\rtranscoding: frame %lld, %.1f s of clip ", frame,
                   static_cast<double>(microseconds) / 1e6);
      shown = true;
    }
  }
  if (shown) std::fprintf(stderr, "\n");
  // Closing waits for the command to end and yields its status; reaching the end of the output
  // alone does not prove success.
  run.ok = ClosePipe(pipe) == 0;
  run.seconds = static_cast<double>(std::max(microseconds, 0LL)) / 1e6;
  return run;
}

// ffmpeg's last line on stderr: the reason it gives.
std::string LastLine(const fs::path& log) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  if (!ReadFileStart(log.string(), 64 * 1024, bytes, ignored)) return {};
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // With the trailing line ends gone, this is the text after the last newline. A log of one line
  // has none, and npos + 1 wraps to 0, which returns it whole.
  return text.substr(text.find_last_of('\n') + 1);
}

}  // namespace

// Tries the folders in PATH order and takes the first match. Empty entries are skipped, not read
// as the current folder.
std::string FindFfmpeg() {
  const char* list = std::getenv("PATH");
  if (!list) return {};
  std::string paths = list;
  std::size_t start = 0;
  while (start <= paths.size()) {
    std::size_t end = paths.find(kPathListSeparator, start);
    if (end == std::string::npos) end = paths.size();
    std::string folder = paths.substr(start, end - start);
    // After the last entry this passes the size of the list, which ends the loop.
    start = end + 1;
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / kFfmpegName;
    std::error_code failure;
    if (!fs::is_regular_file(candidate, failure)) continue;
#ifndef _WIN32
    // A file this user may not execute is passed over, so a usable one later on PATH can still be
    // found.
    if (access(candidate.c_str(), X_OK) != 0) continue;
#endif
    return candidate.string();
  }
  return {};
}

bool PrepareClip(const std::string& ffmpeg, const std::string& input, const ClipRequest& request,
                 std::vector<std::uint8_t>& mp4, std::string& error) {
  ScratchFolder scratch;
  if (!scratch.made()) {
    error = "cannot be transcoded: klavctl cannot make a temporary folder for ffmpeg's output";
    return false;
  }
  fs::path output = scratch.path() / "clip.mp4";
  fs::path log = scratch.path() / "ffmpeg.log";
  std::string rate = kFirstRate;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Run run = Transcode(ffmpeg, input, output, log, request, rate);
    std::uintmax_t size = 0;
    std::string why;
    if (!run.ok || !RegularFileSize(output.string(), size, why)) {
      std::string reason = LastLine(log);
      error =
          "cannot be transcoded by ffmpeg" + (reason.empty() ? std::string() : " (" + reason + ")");
      return false;
    }
    if (size <= request.maxBytes) {
      if (!ReadFileStart(output.string(), size, mp4, why)) {
        error = "cannot be transcoded: ffmpeg's output " + why;
        return false;
      }
      return true;
    }
    // A run that reported no time counts as one frame long, which keeps the division below finite.
    double seconds = std::max(run.seconds, 1.0 / request.maxFps);
    double bitsPerSecond = static_cast<double>(size) * 8 / seconds;
    // For example, 2,000,000 bytes over 10 s is 1,600,000 bits/s; with a limit of 1,000,000 bytes
    // the factor is min(0.8, 0.46), so 736,000 comes next. At 1,100,000 bytes the headroom alone
    // would give 0.84, so 0.8 applies.
    double next = bitsPerSecond * std::min(kMinShrink, kHeadroom * request.maxBytes / size);
    if (next < kMinBitsPerSecond) break;
    std::string kilobits = std::to_string(static_cast<long long>(next / 1000)) + "k";
    // The buffer equals one second at the target rate, which keeps peaks close to the average and
    // the file size predictable.
    rate = "-b:v " + kilobits + " -maxrate " + kilobits + " -bufsize " + kilobits;
  }
  error = "does not fit in the panel's " + std::to_string(request.maxBytes) +
          " bytes even at the lowest bitrate klavctl tries";
  return false;
}

}  // namespace tools
