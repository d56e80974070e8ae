#include "media/clip_prep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "media/input_file.h"
#include "media/program.h"
#include "media/utf8_path.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace media {

namespace fs = std::filesystem;

namespace {

bool OnTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr));
#else
  return isatty(fileno(stderr));
#endif
}

// The quality the first attempt aims at; only a clip that comes out too large gets a bitrate.
const std::vector<std::string> kFirstRate = {"-crf", "23"};
constexpr int kMaxAttempts = 6;
// Each new bitrate leaves room for the encoder's overshoot and shrinks by at least a fifth.
constexpr double kHeadroom = 0.92;
constexpr double kMinShrink = 0.8;
constexpr double kMinBitsPerSecond = 16'000;

// A folder of its own for ffmpeg's output, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code failure;
    fs::path base = fs::temp_directory_path(failure);
    std::random_device random;
    path_ = base / ("klavctl-" + std::to_string(random()) + std::to_string(random()));
    made_ = !failure && fs::create_directory(path_, failure) && !failure;
  }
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

std::string Filter(const FitRequest& r) {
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

// One ffmpeg run; its progress arrives as key=value lines on its stdout.
Run Transcode(const fs::path& ffmpeg, const fs::path& input, const fs::path& output,
              const fs::path& log, const ClipRequest& request,
              const std::vector<std::string>& rate) {
  media::ProgramRun program;
  program.arguments = {"-hide_banner",
                       "-loglevel",
                       "error",
                       "-nostdin",
                       "-y",
                       "-i",
                       media::FileUrl(input),
                       "-map",
                       "0:v:0",
                       "-an",
                       "-sn",
                       "-dn",
                       "-vf",
                       Filter(request.frame),
                       "-fpsmax",
                       std::to_string(request.maxFps),
                       "-c:v",
                       "libx264",
                       "-profile:v",
                       "baseline",
                       "-pix_fmt",
                       "yuv420p"};
  program.arguments.insert(program.arguments.end(), rate.begin(), rate.end());
  // Seeking before the input skips the decoding of what comes before the start.
  auto seconds = [](double value) { return std::to_string(value); };
  if (request.startSeconds > 0)
    program.arguments.insert(program.arguments.begin() + 5, {"-ss", seconds(request.startSeconds)});
  if (request.durationSeconds > 0)
    program.arguments.insert(program.arguments.end(), {"-t", seconds(request.durationSeconds)});
  for (const char* argument :
       {"-movflags", "+faststart", "-progress", "pipe:1", "-nostats", "-f", "mp4"})
    program.arguments.emplace_back(argument);
  program.arguments.push_back(media::FileUrl(output));
  program.errorLog = log;
  bool terminal = OnTerminal();
  bool shown = false;
  long long frame = 0, microseconds = 0;
  program.onOutputLine = [&](std::string_view line) {
    std::string text(line);
    if (text.rfind("frame=", 0) == 0) frame = std::atoll(text.c_str() + 6);
    if (text.rfind("out_time_us=", 0) == 0) microseconds = std::atoll(text.c_str() + 12);
    if (terminal && text.rfind("progress=", 0) == 0) {
      std::fprintf(stderr, "\rtranscoding: frame %lld, %.1f s of clip ", frame,
                   static_cast<double>(microseconds) / 1e6);
      shown = true;
    }
  };
  Run run;
  run.ok = media::RunProgram(ffmpeg, program) == media::ProgramEnd::Succeeded;
  if (shown) std::fprintf(stderr, "\n");
  run.seconds = static_cast<double>(std::max(microseconds, 0LL)) / 1e6;
  return run;
}

// ffmpeg's last line on stderr: the reason it gives.
std::string LastLine(const fs::path& log) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  if (!ReadFileStart(Utf8Of(log), 64 * 1024, bytes, ignored)) return {};
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

}  // namespace

bool PrepareClip(const fs::path& ffmpeg, const std::string& input, const ClipRequest& request,
                 std::vector<std::uint8_t>& mp4, std::string& error) {
  ScratchFolder scratch;
  if (!scratch.made()) {
    error = "cannot be transcoded: klavctl cannot make a temporary folder for ffmpeg's output";
    return false;
  }
  fs::path output = scratch.path() / "clip.mp4";
  fs::path log = scratch.path() / "ffmpeg.log";
  std::vector<std::string> rate = kFirstRate;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    Run run = Transcode(ffmpeg, PathFromUtf8(input), output, log, request, rate);
    std::uintmax_t size = 0;
    std::string why;
    if (!run.ok || !RegularFileSize(Utf8Of(output), size, why)) {
      std::string reason = LastLine(log);
      error =
          "cannot be transcoded by ffmpeg" + (reason.empty() ? std::string() : " (" + reason + ")");
      return false;
    }
    if (size <= request.maxBytes) {
      if (!ReadFileStart(Utf8Of(output), size, mp4, why)) {
        error = "cannot be transcoded: ffmpeg's output " + why;
        return false;
      }
      return true;
    }
    double seconds = std::max(run.seconds, 1.0 / request.maxFps);
    double bitsPerSecond = static_cast<double>(size) * 8 / seconds;
    double next = bitsPerSecond * std::min(kMinShrink, kHeadroom * request.maxBytes / size);
    if (next < kMinBitsPerSecond) break;
    std::string kilobits = std::to_string(static_cast<long long>(next / 1000)) + "k";
    rate = {"-b:v", kilobits, "-maxrate", kilobits, "-bufsize", kilobits};
  }
  error = "does not fit in the panel's " + std::to_string(request.maxBytes) +
          " bytes even at the lowest bitrate klavctl tries";
  return false;
}

}  // namespace media
