// The upload command: a picture or a clip prepared for the panel, or any file as it is.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "common/program.h"
#include "common/stop_request.h"
#include "media/clip_prep.h"
#include "media/decode.h"
#include "media/input_file.h"
#include "media/media_kind.h"
#include "media/picture_prep.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "tools/send.h"
#include "tools/standard_input.h"

namespace tools {

namespace {

// A picture file larger than this is no picture a person uploads; it is read only as a clip.
constexpr std::uintmax_t kMaxPictureFile = 256u << 20;
// Enough of a file's start to tell an MP4 by its first box.
constexpr std::uintmax_t kSniffBytes = 16;
// Enough of a file's start to tell a still picture by its signature.
constexpr std::uintmax_t kSignatureBytes = 64;

std::string SizeText(long long width, long long height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Cover on glass of the other orientation keeps only the middle of a picture or clip: say how
// much, and how to keep all of it.
void NoteCrop(const UploadOptions& options, long long sourceWidth, long long sourceHeight,
              int width, int height) {
  if (options.fit != media::Fit::Cover || sourceWidth <= 0 || sourceHeight <= 0) return;
  bool landscape = sourceWidth > sourceHeight;
  bool glassLandscape = width > height;
  if (sourceWidth == sourceHeight || landscape == glassLandscape) return;
  double source = static_cast<double>(sourceWidth) / sourceHeight;
  double glass = static_cast<double>(width) / height;
  int kept = static_cast<int>(std::lround(100 * std::min(source / glass, glass / source)));
  Note(options.name + " is " + (landscape ? "landscape" : "portrait") + " (" +
       SizeText(sourceWidth, sourceHeight) + ") and the panel " +
       (glassLandscape ? "landscape" : "portrait") + ", so --fit cover keeps only its middle " +
       std::to_string(kept) + "%: for all of it, turn the panel (klavctl direction " +
       (glassLandscape ? "0" : "90") + ") or use --fit contain");
}

int UploadPicture(const Session& session, const UploadOptions& options,
                  const std::vector<std::uint8_t>& file) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  ImageLimit limit{};
  ErrorCode code = session.api.KLAV_GetImageLimit(&limit, kDevice);
  if (code != Success) return Fail(session, code);
  media::Picture prepared;
  std::string error;
  auto begun = std::chrono::steady_clock::now();
  if (!media::PreparePicture(file, {limit.width, limit.height, options.fit, options.background},
                             prepared, error))
    return FailWith(options.name + " " + error);
  std::vector<std::uint8_t> png = media::EncodePng(prepared);
  if (png.empty()) return FailWith(options.name + " cannot be encoded: out of memory");
  std::chrono::duration<double> preparing = std::chrono::steady_clock::now() - begun;
  long long width = 0, height = 0;
  if (media::DeclaredPictureSize(file, width, height))
    NoteCrop(options, width, height, limit.width, limit.height);
  if (!options.clipOptions.empty())
    Note(Listed(options.clipOptions, " and ") +
         (options.clipOptions.size() == 1 ? " applies" : " apply") +
         " to clips only: ignored for the still picture " + options.name);
  return SendToPanel(session,
                     options.name + " as a " + SizeText(limit.width, limit.height) + " PNG", png,
                     false, limit.limitA, preparing.count());
}

bool OnTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr));
#else
  return isatty(fileno(stderr));
#endif
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 10 ? "%.1f s" : "%.0f s", seconds);
  return text;
}

int UploadClip(const Session& session, const UploadOptions& options) {
  std::optional<std::filesystem::path> ffmpeg = common::FindProgram("ffmpeg");
  if (!ffmpeg)
    return FailWith(options.name +
                    " is no still picture klavctl reads itself, and clips need ffmpeg, which is "
                    "not on PATH: " +
                    std::string(common::kFfmpegInstallHint));
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  VideoLimit limit{};
  ErrorCode code = session.api.KLAV_GetVideoLimit(&limit, kDevice);
  if (code != Success) return Fail(session, code);
  media::ClipRequest request;
  request.frame = {limit.width, limit.height, options.fit, options.background};
  request.maxFps = options.fps;
  request.maxBytes = static_cast<std::uint32_t>(std::max(limit.limitA, 0));
  request.startSeconds = options.start;
  request.durationSeconds = options.duration;
  // The progress line is for a person watching, and left out with --quiet.
  bool terminal = OnTerminal() && !Quiet();
  bool shown = false;
  auto progress = [&](double fraction) {
    if (!terminal) return;
    std::fprintf(stderr, "\rtranscoding: %3.0f%% ", 100 * fraction);
    std::fflush(stderr);
    shown = true;
  };
  auto begun = std::chrono::steady_clock::now();
  media::PreparedClip clip;
  media::ClipEnd end;
  {
    // Ctrl-C or a request to end stops ffmpeg and removes its folder before klavctl ends; once
    // the clip is made, they end klavctl as they always do.
    common::StopRequests stops;
    request.stopRequested = [] { return common::StopRequests::Requested(); };
    end = media::PrepareClip(*ffmpeg, options.file, request, progress, clip);
    if (shown) std::fprintf(stderr, "\n");
    // klavctl ends by the signal once the files it made are gone (see Upload).
    if (common::StopRequests::Requested())
      return FailWith(options.name + " was not uploaded: stopped");
  }
  std::chrono::duration<double> converting = std::chrono::steady_clock::now() - begun;
  if (end == media::ClipEnd::TooLong || end == media::ClipEnd::DoesNotFit)
    return FailWith(options.name + " " + clip.error + "; cut it with --start and --duration");
  if (end == media::ClipEnd::Unreadable)
    return FailWith(options.name + " " + clip.error + "; nor is it a picture klavctl reads (" +
                    media::kPictureFormatNames + ")");
  if (end != media::ClipEnd::Prepared) return FailWith(options.name + " " + clip.error);
  NoteCrop(options, clip.sourceWidth, clip.sourceHeight, limit.width, limit.height);
  if (clip.capped)
    Note("to fit the panel's " + Counted(static_cast<std::uintmax_t>(limit.limitA), "byte") +
         ", the bitrate of " + Seconds(clip.keptSeconds) + " of clip was held to " +
         std::to_string(clip.capBitsPerSecond / 1000) +
         " kbit/s; for more quality, upload less of it with --start and --duration");
  return SendToPanel(session,
                     options.name + " as a " + SizeText(limit.width, limit.height) + " MP4",
                     clip.mp4, true, limit.limitA, converting.count());
}

// A picture sent as it is that is not the panel's size shows cropped: say so, and send it still.
void NoteRawSize(const std::string& name, const std::vector<std::uint8_t>& bytes,
                 const ImageLimit& panel) {
  long long width = 0, height = 0;
  if (!media::DeclaredPictureSize(bytes, width, height) || width <= 0 || height <= 0 ||
      (width == panel.width && height == panel.height))
    return;
  Note(name + " is " + SizeText(width, height) + ", not the panel's " +
       SizeText(panel.width, panel.height) +
       ": the panel draws it from its top-left corner, cropped (without --raw, klavctl fits it)");
}

// The file is read from the one descriptor it was opened with: its start, then the rest.
int UploadRaw(const Session& session, const UploadOptions& options, media::InputFile& input) {
  std::uintmax_t size = input.size();
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!input.Read(kSniffBytes, bytes, error)) return FailWith(options.name + " " + error);
  bool video = media::IsMp4(bytes) || media::EndsWithNoCase(options.file, ".mp4");
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  std::int32_t limit = 0;
  ImageLimit picture{};
  ErrorCode code;
  if (video) {
    VideoLimit l{};
    code = session.api.KLAV_GetVideoLimit(&l, kDevice);
    limit = l.limitA;
  } else {
    code = session.api.KLAV_GetImageLimit(&picture, kDevice);
    limit = picture.limitA;
  }
  if (code != Success) return Fail(session, code);
  std::string what = options.name + (video ? " as a video" : " as a picture");
  // A file over the limit is refused before it is read whole.
  if (!FitsLimit(what, size, limit)) return kExitFailure;
  if (!input.Read(size, bytes, error)) return FailWith(options.name + " " + error);
  if (!video) NoteRawSize(options.name, bytes, picture);
  return SendToPanel(session, what, bytes, video, limit);
}

int UploadFile(const Session& session, const UploadOptions& options) {
  media::InputFile input;
  std::string error;
  if (!input.Open(options.file, error)) return FailWith(options.name + " " + error);
  std::uintmax_t size = input.size();
  if (size == 0) return FailWith(options.name + " is empty");
  if (options.raw) return UploadRaw(session, options, input);
  // A file that starts as a still picture takes the picture road only, readable or not: ffmpeg
  // would store one frame of it as a video. An animated GIF is a clip.
  std::vector<std::uint8_t> file;
  if (!input.Read(kSignatureBytes, file, error)) return FailWith(options.name + " " + error);
  if (media::HasPictureSignature(file)) {
    if (size > kMaxPictureFile)
      return FailWith(options.name + " is a picture file of " + std::to_string(size) +
                      " bytes, more than klavctl reads (" + std::to_string(kMaxPictureFile) + ")");
    if (!input.Read(size, file, error)) return FailWith(options.name + " " + error);
    if (!media::IsAnimatedGif(file)) return UploadPicture(session, options, file);
    if (!common::FindProgram("ffmpeg")) {
      Note(options.name + " is an animated GIF, and its frames play as a clip through ffmpeg, " +
           "which is not on PATH: its first frame is shown (" + common::kFfmpegInstallHint + ")");
      return UploadPicture(session, options, file);
    }
  } else if (media::HasPictureName(options.file)) {
    return FailWith(options.name + " is not a picture klavctl can read");
  }
  return UploadClip(session, options);
}

}  // namespace

int Upload(const Session& session, const UploadOptions& given) {
  int status;
  {
    UploadOptions options = given;
    options.name = given.file;
    SpooledInput input;
    if (given.file == kStandardInputArgument) {
      std::string error;
      if (!input.Spool(error)) return FailWith(error);
      options.file = input.File();
      options.name = kStandardInputName;
    }
    status = UploadFile(session, options);
  }
  // Stopped while a clip was made: klavctl ends as the signal asked, once its files are gone.
  return common::StopRequests::Requested() ? common::StopRequests::EndAsAsked() : status;
}

}  // namespace tools
