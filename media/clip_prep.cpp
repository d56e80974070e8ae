#include "media/clip_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/program.h"
#include "common/utf8_path.h"
#include "media/input_file.h"
#include "media/scratch_folder.h"

namespace media {

namespace fs = std::filesystem;

namespace {

// The demuxers of the containers people bring clips in. Playlists (hls, dash), lists of other
// files (concat), picture sequences (image2) and everything else stay out: they read more than
// the named file.
const char* const kFormats = "mov,matroska,webm,avi,gif,mpegts,mpeg,flv,ogg,asf";
const char* const kFormatNames =
    "MP4, MOV, Matroska, WebM, AVI, GIF, MPEG-TS, MPEG-PS, FLV, Ogg, WMV";

// The quality aimed at; the bitrate cap only bites when the clip needs more than the limit.
const char* const kQuality = "23";
// The encoder may overshoot its cap by about the buffer it is given: at most a second of it.
constexpr double kBufferSeconds = 1.0;
// Room left in the limit for the MP4's index and the rate control's slack.
constexpr double kSizeHeadroom = 0.95;
constexpr std::uint32_t kContainerBytes = 2048;
constexpr std::uint32_t kIndexBytesPerFrame = 8;
// Above this the panel gains nothing; it keeps the encoder's level modest.
constexpr double kMaxBitsPerSecond = 8'000'000;
// A clip whose first try is still too large is tried again this many times, lower each time.
constexpr int kMaxAttempts = 3;
constexpr double kRetryShrink = 0.9;
// The cap counts as deciding the size when the clip came out this close to it.
constexpr double kCappedShare = 0.8;

constexpr std::chrono::seconds kProbeTime{20};
constexpr std::uintmax_t kLogBytes = 64 * 1024;
constexpr std::chrono::seconds kCountTime{60};
// A conversion gets a minute plus ten times the time the clip plays.
constexpr std::chrono::seconds kTranscodeBaseTime{60};
constexpr double kTranscodeTimePerSecond = 10;
// Progress stays below 1 until the result is read back.
constexpr double kLastFraction = 0.99;
// A clip that needs less than the watchable bitrate is measured, not refused: this much of its
// middle is encoded at the bitrate that fits and at the watchable one, and the whole clip is
// taken when the first's SSIM against the source, at the panel's size, is within the tolerance
// of the second's.
constexpr double kQualityProbeSeconds = 4;
constexpr double kSsimTolerance = 0.01;
// Below this share of the watchable bitrate no clip is worth the measurement: it is refused at
// once.
constexpr double kMeasuredShare = 0.8;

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

// The options that keep ffmpeg and ffprobe to the named file, read as a clip, with frames of a
// bounded size.
std::vector<fs::path> InputBounds(bool decoding) {
  std::vector<fs::path> options = {"-protocol_whitelist", "file", "-format_whitelist", kFormats};
  if (decoding) {
    options.emplace_back("-max_pixels");
    options.emplace_back(std::to_string(kMaxClipPixels));
  }
  return options;
}

// The start of what a program wrote to its log.
std::string LogText(const fs::path& log) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  if (!ReadFileStart(common::Utf8Of(log), kLogBytes, bytes, ignored)) return {};
  return std::string(bytes.begin(), bytes.end());
}

// The last line a program wrote to its log: the reason it gives.
std::string LastLine(const fs::path& log) {
  std::string text = LogText(log);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

// The number after "KEY=" in ffprobe's flat output, quoted or not; nullopt when absent or N/A.
std::optional<double> FlatNumber(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=')
    return std::nullopt;
  std::string value(line.substr(key.size() + 1));
  if (!value.empty() && value.front() == '"') value = value.substr(1);
  char* end = nullptr;
  double number = std::strtod(value.c_str(), &end);
  if (end == value.c_str()) return std::nullopt;
  return number;
}

// The clip, opened once here: the programs read that open file, not whatever its name reaches
// by the time they start.
struct ClipSource {
  InputFile file;
  fs::path url;
};

struct Probe {
  bool ran = false;
  bool formatRefused = false;  // the container is of a format left out
  int width = 0;
  int height = 0;
  double seconds = 0;
  int rotation = 0;
  std::string reason;
};

// What ffprobe tells of the first video stream. `decoding` lets it decode a little to learn
// what the container leaves out, within the frame bound; without, it reads only headers.
Probe RunProbe(const fs::path& ffprobe, const ClipSource& input, const fs::path& log, bool decoding,
               const std::function<bool()>& stopRequested, bool& stopped) {
  common::ProgramRun run;
  run.arguments = {"-v", "error"};
  for (auto& option : InputBounds(decoding)) run.arguments.push_back(option);
  if (!decoding) run.arguments.emplace_back("-nofind_stream_info");
  for (const char* argument :
       {"-select_streams", "v:0", "-show_entries",
        "stream=width,height,duration:stream_side_data=rotation:format=duration", "-of", "flat"})
    run.arguments.emplace_back(argument);
  run.arguments.push_back(input.url);
  run.input = input.file.handle();
  run.timeLimit = kProbeTime;
  run.errorLog = log;
  run.stopRequested = stopRequested;
  Probe probe;
  double streamSeconds = 0, formatSeconds = 0;
  run.onOutputLine = [&](std::string_view line) {
    if (auto v = FlatNumber(line, "streams.stream.0.width")) probe.width = static_cast<int>(*v);
    if (auto v = FlatNumber(line, "streams.stream.0.height")) probe.height = static_cast<int>(*v);
    if (auto v = FlatNumber(line, "streams.stream.0.duration")) streamSeconds = *v;
    if (auto v = FlatNumber(line, "format.duration")) formatSeconds = *v;
    // A display matrix among the stream's side data, whatever its place in the list.
    constexpr std::string_view kSideData = "streams.stream.0.side_data_list.side_data.";
    std::size_t name = line.find(".rotation=");
    if (line.rfind(kSideData, 0) == 0 && name != std::string_view::npos)
      if (auto v = FlatNumber(line.substr(name + 1), "rotation"))
        probe.rotation = static_cast<int>(*v);
  };
  common::ProgramEnd end = common::RunProgram(ffprobe, run);
  stopped = end == common::ProgramEnd::Stopped;
  probe.ran = end == common::ProgramEnd::Succeeded;
  if (!probe.ran)
    probe.reason = end == common::ProgramEnd::TimedOut ? "ffprobe ran out of time" : LastLine(log);
  probe.formatRefused = LogText(log).find("not on whitelist") != std::string::npos;
  // The video's own length: the container's may count a longer sound track.
  probe.seconds = streamSeconds > 0 ? streamSeconds : formatSeconds;
  return probe;
}

// How long the first video stream plays, counted from its packets without decoding them, for a
// container that does not say.
double CountSeconds(const fs::path& ffmpeg, const ClipSource& input, const fs::path& log,
                    const std::function<bool()>& stopRequested) {
  common::ProgramRun run;
  run.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin"};
  for (auto& option : InputBounds(false)) run.arguments.push_back(option);
  run.arguments.push_back("-i");
  run.arguments.push_back(input.url);
  run.input = input.file.handle();
  for (const char* argument :
       {"-map", "0:v:0", "-c", "copy", "-progress", "pipe:1", "-nostats", "-f", "null", "-"})
    run.arguments.emplace_back(argument);
  run.timeLimit = kCountTime;
  run.errorLog = log;
  run.stopRequested = stopRequested;
  double seconds = 0;
  run.onOutputLine = [&](std::string_view line) {
    if (auto v = FlatNumber(line, "out_time_us")) seconds = std::max(seconds, *v / 1e6);
  };
  return common::RunProgram(ffmpeg, run) == common::ProgramEnd::Succeeded ? seconds : 0;
}

struct Transcoded {
  common::ProgramEnd end = common::ProgramEnd::Failed;
  double seconds = 0;  // how long the output plays
};

// One conversion at the quality aimed at, its bitrate held under `cap`.
Transcoded Transcode(const fs::path& ffmpeg, const ClipSource& input, const fs::path& output,
                     const fs::path& log, const ClipRequest& request, double keptSeconds,
                     double cap, const std::function<void(double)>& onFraction) {
  common::ProgramRun run;
  run.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  for (auto& option : InputBounds(true)) run.arguments.push_back(option);
  if (request.startSeconds > 0) {
    run.arguments.emplace_back("-ss");
    run.arguments.emplace_back(std::to_string(request.startSeconds));
  }
  std::string kilobits = std::to_string(static_cast<long long>(cap / 1000)) + "k";
  std::string buffer =
      std::to_string(static_cast<long long>(cap * std::min(kBufferSeconds, keptSeconds) / 1000)) +
      "k";
  run.arguments.emplace_back("-i");
  run.arguments.push_back(input.url);
  run.input = input.file.handle();
  // The time kept, so that a clip that plays longer than it said stops there too; on the
  // output, since on the input the frame-rate cap pads the part with frames past its end.
  run.arguments.emplace_back("-t");
  run.arguments.emplace_back(std::to_string(keptSeconds));
  for (const char* argument : {"-map", "0:v:0", "-an", "-sn", "-dn", "-vf"})
    run.arguments.emplace_back(argument);
  run.arguments.emplace_back(Filter(request.frame));
  run.arguments.emplace_back("-fpsmax");
  run.arguments.emplace_back(std::to_string(request.maxFps));
  for (const char* argument :
       {"-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p", "-crf", kQuality})
    run.arguments.emplace_back(argument);
  for (const std::string& argument :
       {std::string("-maxrate"), kilobits, std::string("-bufsize"), buffer})
    run.arguments.emplace_back(argument);
  for (const char* argument :
       {"-movflags", "+faststart", "-progress", "pipe:1", "-nostats", "-f", "mp4"})
    run.arguments.emplace_back(argument);
  run.arguments.push_back(common::FileUrl(output));
  run.errorLog = log;
  run.timeLimit = kTranscodeBaseTime + std::chrono::seconds(static_cast<long long>(
                                           std::ceil(keptSeconds * kTranscodeTimePerSecond)));
  run.stopRequested = request.stopRequested;
  long long microseconds = 0;
  run.onOutputLine = [&](std::string_view line) {
    if (auto v = FlatNumber(line, "out_time_us")) microseconds = static_cast<long long>(*v);
    if (line.rfind("progress=", 0) == 0 && keptSeconds > 0)
      onFraction(static_cast<double>(microseconds) / 1e6 / keptSeconds);
  };
  Transcoded result;
  result.end = common::RunProgram(ffmpeg, run);
  result.seconds = static_cast<double>(std::max(microseconds, 0LL)) / 1e6;
  return result;
}

// The SSIM of `encoded` (at the panel's size) against the source's part it was made of, taken
// to the same size; nullopt when ffmpeg does not tell it.
std::optional<double> MeasureSsim(const fs::path& ffmpeg, const ClipSource& source,
                                  const fs::path& encoded, const fs::path& log,
                                  const ClipRequest& part, double seconds) {
  common::ProgramRun run;
  run.arguments = {"-hide_banner", "-loglevel", "info", "-nostdin"};
  for (auto& option : InputBounds(true)) run.arguments.push_back(option);
  run.arguments.emplace_back("-i");
  run.arguments.push_back(common::FileUrl(encoded));
  for (auto& option : InputBounds(true)) run.arguments.push_back(option);
  for (const std::string& argument :
       {std::string("-ss"), std::to_string(part.startSeconds), std::string("-t"),
        std::to_string(seconds), std::string("-i")})
    run.arguments.emplace_back(argument);
  run.arguments.push_back(source.url);
  run.input = source.file.handle();
  run.arguments.emplace_back("-lavfi");
  run.arguments.emplace_back("[0:v]format=yuv420p[main];[1:v]" + Filter(part.frame) +
                             ",format=yuv420p[reference];[main][reference]ssim");
  for (const char* argument : {"-f", "null", "-"}) run.arguments.emplace_back(argument);
  run.errorLog = log;
  run.timeLimit =
      kTranscodeBaseTime +
      std::chrono::seconds(static_cast<long long>(std::ceil(seconds * kTranscodeTimePerSecond)));
  run.stopRequested = part.stopRequested;
  if (common::RunProgram(ffmpeg, run) != common::ProgramEnd::Succeeded) return std::nullopt;
  std::string text = LogText(log);
  std::size_t all = text.rfind(" All:");
  if (all == std::string::npos) return std::nullopt;
  return FlatNumber("All=" + text.substr(all + 5, 16), "All");
}

// Whether the clip at `cap` keeps the quality it has at the watchable bitrate, within the
// tolerance, on a part of its middle.
bool KeepsQuality(const fs::path& ffmpeg, const ClipSource& source, const fs::path& folder,
                  const ClipRequest& request, double keptSeconds, double cap) {
  ClipRequest part = request;
  double seconds = std::min(kQualityProbeSeconds, keptSeconds);
  part.startSeconds = request.startSeconds + (keptSeconds - seconds) / 2;
  auto ignore = [](double) {};
  std::optional<double> ssim[2];
  const double rates[2] = {cap, kMinWatchableBitsPerSecond};
  for (int i = 0; i < 2; ++i) {
    fs::path encoded = folder / ("probe" + std::to_string(i) + ".mp4");
    fs::path log = folder / "probe.log";
    if (Transcode(ffmpeg, source, encoded, log, part, seconds, rates[i], ignore).end !=
        common::ProgramEnd::Succeeded)
      return false;
    ssim[i] = MeasureSsim(ffmpeg, source, encoded, log, part, seconds);
    if (!ssim[i]) return false;
  }
  return *ssim[0] >= *ssim[1] - kSsimTolerance;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 10 ? "%.1f s" : "%.0f s", seconds);
  return text;
}

}  // namespace

ClipEnd PrepareClip(const fs::path& ffmpeg, const std::string& input, const ClipRequest& request,
                    const ClipProgress& progress, PreparedClip& clip) {
  clip = PreparedClip{};
  double reported = 0;
  auto onFraction = [&](double fraction) {
    fraction = std::clamp(fraction, reported, kLastFraction);
    reported = fraction;
    if (progress) progress(fraction);
  };
  auto fail = [&](ClipEnd end, std::string error) {
    clip.mp4.clear();
    clip.error = std::move(error);
    return end;
  };
  std::optional<fs::path> ffprobe = common::FindCompanion(ffmpeg, "ffprobe");
  if (!ffprobe)
    return fail(ClipEnd::NoProbe,
                "cannot be measured: ffprobe, which comes with ffmpeg, is "
                "neither beside ffmpeg nor on PATH: " +
                    std::string(common::kFfmpegInstallHint));
  ScratchFolder scratch;
  if (!scratch.made())
    return fail(ClipEnd::NoScratch,
                "cannot be converted: no temporary folder can be made for ffmpeg's output");
  ClipSource source;
  std::string unopened;
  if (!source.file.Open(input, unopened)) return fail(ClipEnd::Unreadable, unopened);
  source.url = common::InputUrl(common::PathFromUtf8(input));
  fs::path output = scratch.PrivateFile("clip.mp4");
  fs::path log = scratch.path() / "ffmpeg.log";
  const std::string stoppedText = "was not converted: stopped";

  // Measured before anything is decoded at full size.
  bool stopped = false;
  Probe probe = RunProbe(*ffprobe, source, log, true, request.stopRequested, stopped);
  if (stopped) return fail(ClipEnd::Stopped, stoppedText);
  if (!probe.ran || probe.width <= 0 || probe.height <= 0) {
    // Why: the headers alone tell a frame size over the bound, or a format left out.
    Probe header = RunProbe(*ffprobe, source, log, false, request.stopRequested, stopped);
    if (stopped) return fail(ClipEnd::Stopped, stoppedText);
    std::string reason = probe.reason.empty() ? header.reason : probe.reason;
    if (header.width > kMaxClipSide || header.height > kMaxClipSide ||
        static_cast<long long>(header.width) * header.height > kMaxClipPixels)
      return fail(ClipEnd::TooLarge,
                  "has frames of " + std::to_string(header.width) + "x" +
                      std::to_string(header.height) + " pixels, more than klav converts (" +
                      std::to_string(kMaxClipSide) + " a side, " +
                      std::to_string(kMaxClipPixels / 1'000'000) + " megapixels)");
    if (probe.formatRefused)
      return fail(ClipEnd::Unreadable,
                  "is not a clip of a format klav converts (" + std::string(kFormatNames) + ")");
    if (probe.ran && header.ran)
      return fail(ClipEnd::Unreadable, "holds no video that ffmpeg can read");
    return fail(ClipEnd::Unreadable, "is not a clip ffmpeg can read" +
                                         (reason.empty() ? std::string() : " (" + reason + ")"));
  }
  bool turned = std::abs(probe.rotation) % 180 == 90;
  clip.sourceWidth = turned ? probe.height : probe.width;
  clip.sourceHeight = turned ? probe.width : probe.height;
  if (probe.width > kMaxClipSide || probe.height > kMaxClipSide ||
      static_cast<long long>(probe.width) * probe.height > kMaxClipPixels)
    return fail(ClipEnd::TooLarge, "has frames of " + std::to_string(clip.sourceWidth) + "x" +
                                       std::to_string(clip.sourceHeight) +
                                       " pixels, more than klav converts");
  clip.sourceSeconds =
      probe.seconds > 0 ? probe.seconds : CountSeconds(ffmpeg, source, log, request.stopRequested);
  if (request.stopRequested && request.stopRequested()) return fail(ClipEnd::Stopped, stoppedText);
  if (clip.sourceSeconds <= 0)
    return fail(ClipEnd::Unreadable, "does not say how long it plays, and ffmpeg cannot count it");
  if (request.startSeconds >= clip.sourceSeconds)
    return fail(ClipEnd::Unreadable, "plays " + Seconds(clip.sourceSeconds) +
                                         ", so nothing of it is left from " +
                                         Seconds(request.startSeconds) + " on");
  clip.keptSeconds = clip.sourceSeconds - request.startSeconds;
  if (request.durationSeconds > 0)
    clip.keptSeconds = std::min(clip.keptSeconds, request.durationSeconds);

  // The bitrate that fills the limit over the time kept, less the index and the encoder's
  // possible overshoot of one buffer.
  double frames = std::ceil(clip.keptSeconds * request.maxFps);
  double videoBytes =
      kSizeHeadroom * request.maxBytes - kContainerBytes - kIndexBytesPerFrame * frames;
  double buffer = std::min(kBufferSeconds, clip.keptSeconds);
  double cap = std::min(kMaxBitsPerSecond, videoBytes * 8 / (clip.keptSeconds + buffer));
  double watchableFrames = 0;
  clip.longestSeconds = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // The longest time solves the same sum at the lowest watchable rate; the index depends on it.
    double bytes =
        kSizeHeadroom * request.maxBytes - kContainerBytes - kIndexBytesPerFrame * watchableFrames;
    clip.longestSeconds = std::max(0.0, bytes * 8 / kMinWatchableBitsPerSecond - kBufferSeconds);
    watchableFrames = std::ceil(clip.longestSeconds * request.maxFps);
  }
  // The lowest bitrate a conversion may be held to: the watchable one, or the one that fits
  // where a measurement shows the clip keeps its quality there.
  double floor = kMinWatchableBitsPerSecond;
  if (videoBytes > 0 && cap < floor && cap >= kMeasuredShare * floor) {
    if (KeepsQuality(ffmpeg, source, scratch.path(), request, clip.keptSeconds, cap))
      floor = cap * kRetryShrink;
    if (request.stopRequested && request.stopRequested())
      return fail(ClipEnd::Stopped, stoppedText);
  }
  if (videoBytes <= 0 || cap < floor)
    return fail(ClipEnd::TooLong, "plays " + Seconds(clip.keptSeconds) +
                                      ", longer than the panel's " +
                                      std::to_string(request.maxBytes) +
                                      " bytes hold at a watchable bitrate: it "
                                      "would keep " +
                                      Seconds(clip.longestSeconds));

  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    clip.capBitsPerSecond = static_cast<long long>(cap);
    Transcoded run =
        Transcode(ffmpeg, source, output, log, request, clip.keptSeconds, cap, onFraction);
    if (run.end == common::ProgramEnd::Stopped) return fail(ClipEnd::Stopped, stoppedText);
    std::uintmax_t size = 0;
    std::string why;
    if (run.end != common::ProgramEnd::Succeeded ||
        !RegularFileSize(common::Utf8Of(output), size, why)) {
      std::string reason =
          run.end == common::ProgramEnd::TimedOut ? "it ran out of time" : LastLine(log);
      return fail(ClipEnd::Failed, "cannot be converted by ffmpeg" +
                                       (reason.empty() ? std::string() : " (" + reason + ")"));
    }
    if (size == 0 || run.seconds <= 0)
      return fail(ClipEnd::Unreadable, "holds no video frame that ffmpeg can read");
    if (size <= request.maxBytes) {
      if (!ReadFileStart(common::Utf8Of(output), size, clip.mp4, why))
        return fail(ClipEnd::Failed, "cannot be converted: ffmpeg's output " + why);
      clip.capped =
          attempt > 0 || static_cast<double>(size) * 8 / clip.keptSeconds >= kCappedShare * cap;
      if (progress) progress(1.0);
      return ClipEnd::Prepared;
    }
    cap *= kRetryShrink * request.maxBytes / static_cast<double>(size);
    if (cap < floor) break;
  }
  return fail(ClipEnd::DoesNotFit, "does not fit in the panel's " +
                                       std::to_string(request.maxBytes) +
                                       " bytes at a watchable bitrate");
}

}  // namespace media
