// The upload command: a picture or a clip prepared for the panel, or any file as it is.
#include <cstdio>

#include "media/clip_prep.h"
#include "media/input_file.h"
#include "media/media_kind.h"
#include "media/picture_prep.h"
#include "media/program.h"
#include "tools/commands.h"
#include "tools/declared_size.h"
#include "tools/send.h"
#include "tools/standard_input.h"

namespace tools {

namespace {

// A picture file larger than this is no picture a person uploads; it is read only as a clip.
constexpr std::uintmax_t kMaxPictureFile = 256u << 20;
// Enough of a file's start to tell an MP4 by its first box.
constexpr std::uintmax_t kSniffBytes = 16;

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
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
  if (!media::PreparePicture(file, {limit.width, limit.height, options.fit, options.background},
                             prepared, error))
    return FailWith(options.name + " " + error);
  std::vector<std::uint8_t> png = media::EncodePng(prepared);
  if (png.empty()) return FailWith(options.name + " cannot be encoded: out of memory");
  return SendToPanel(session,
                     options.name + " as a " + SizeText(limit.width, limit.height) + " PNG", png,
                     false, limit.limitA);
}

int UploadClip(const Session& session, const UploadOptions& options) {
  std::optional<std::filesystem::path> ffmpeg = media::FindProgram("ffmpeg");
  if (!ffmpeg)
    return FailWith(options.name +
                    " is no still picture klavctl reads itself, and clips need ffmpeg, which is "
                    "not on PATH: install ffmpeg (on Debian: apt install ffmpeg)");
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  VideoLimit limit{};
  ErrorCode code = session.api.KLAV_GetVideoLimit(&limit, kDevice);
  if (code != Success) return Fail(session, code);
  media::ClipRequest request{{limit.width, limit.height, options.fit, options.background},
                             options.fps,
                             static_cast<std::uint32_t>(std::max(limit.limitA, 0))};
  std::vector<std::uint8_t> mp4;
  std::string error;
  if (!media::PrepareClip(*ffmpeg, options.file, request, mp4, error))
    return FailWith(options.name + " " + error);
  return SendToPanel(session,
                     options.name + " as a " + SizeText(limit.width, limit.height) + " MP4", mp4,
                     true, limit.limitA);
}

// A picture sent as it is that is not the panel's size shows cropped: say so, and send it still.
void NoteRawSize(const std::string& name, const std::vector<std::uint8_t>& bytes,
                 const ImageLimit& panel) {
  std::optional<DeclaredSize> size = DeclaredPictureSize(bytes);
  if (!size || (size->width == panel.width && size->height == panel.height)) return;
  std::printf(
      "note: %s is %s, not the panel's %s: the panel draws it from its top-left corner, "
      "cropped (without --raw, klavctl fits it)\n",
      name.c_str(), SizeText(size->width, size->height).c_str(),
      SizeText(panel.width, panel.height).c_str());
}

int UploadRaw(const Session& session, const UploadOptions& options, std::uintmax_t size) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!media::ReadFileStart(options.file, kSniffBytes, bytes, error))
    return FailWith(options.name + " " + error);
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
  if (!media::ReadFileStart(options.file, size, bytes, error))
    return FailWith(options.name + " " + error);
  if (!video) NoteRawSize(options.name, bytes, picture);
  return SendToPanel(session, what, bytes, video, limit);
}

int UploadFile(const Session& session, const UploadOptions& options) {
  std::uintmax_t size = 0;
  std::string error;
  if (!media::RegularFileSize(options.file, size, error))
    return FailWith(options.name + " " + error);
  if (size == 0) return FailWith(options.name + " is empty");
  if (options.raw) return UploadRaw(session, options, size);
  // Only a file whose start is a picture's is read whole here; a clip goes to ffmpeg unread.
  if (size <= kMaxPictureFile && media::IsPictureFile(options.file)) {
    std::vector<std::uint8_t> file;
    if (!media::ReadFileStart(options.file, size, file, error))
      return FailWith(options.name + " " + error);
    if (!media::IsAnimatedGif(file)) return UploadPicture(session, options, file);
  }
  if (media::HasPictureName(options.file))
    return FailWith(options.name + " is not a picture klavctl can read");
  return UploadClip(session, options);
}

}  // namespace

int Upload(const Session& session, const UploadOptions& given) {
  UploadOptions options = given;
  options.name = given.file;
  SpooledInput input;
  if (given.file == kStandardInputArgument) {
    std::string error;
    if (!input.Spool(error)) return FailWith(error);
    options.file = input.File();
    options.name = kStandardInputName;
  }
  return UploadFile(session, options);
}

}  // namespace tools
