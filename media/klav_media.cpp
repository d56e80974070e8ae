// The C interface of klav_media: checks every argument, runs the C++ preparation, and turns
// each failure, exceptions included, into a result code and this thread's sentence.
#include "klav_media.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "common/program.h"
#include "media/clip_prep.h"
#include "media/input_file.h"
#include "media/picture_prep.h"
#include "media/png_budget.h"

namespace {

constexpr int kRgb = 3;
constexpr int kRgba = 4;
constexpr int kMaxFps = 120;

// One sentence per thread, so a failure on one thread never replaces another's. Success does not
// clear it: it is meaningful only after a call that returned a failure code.
thread_local std::string lastError;

// Stores the sentence and hands the code back, so that a check can refuse in a single return
// statement.
int32_t Fail(int32_t code, std::string sentence) {
  lastError = std::move(sentence);
  return code;
}

// Accepts null because Guarded calls it before the work has checked its arguments.
void Clear(klav_media_buffer* out) {
  if (!out) return;
  out->data = nullptr;
  out->size = 0;
}

// Hands the bytes over in a block of the library's own allocator, which klav_media_free
// releases.
int32_t Deliver(const std::vector<std::uint8_t>& bytes, klav_media_buffer* out) {
  // An encoder that ran but gave no bytes counts as a failure, so KLAV_MEDIA_OK always comes with
  // at least one byte.
  if (bytes.empty()) return Fail(KLAV_MEDIA_OUT_OF_MEMORY, "out of memory while encoding");
  auto* data = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (!data) return Fail(KLAV_MEDIA_OUT_OF_MEMORY, "out of memory for the result");
  std::memcpy(data, bytes.data(), bytes.size());
  // Set only once the copy is complete; on the failures above, the buffer stays as Guarded emptied
  // it.
  out->data = data;
  out->size = bytes.size();
  return KLAV_MEDIA_OK;
}

// The target as a fitting request; false with the sentence saying which field is wrong.
bool ReadTarget(const klav_media_target& target, media::FitRequest& request, std::string& error) {
  auto side = [](int32_t value) { return value >= 1 && value <= KLAV_MEDIA_MAX_TARGET_SIDE; };
  if (!side(target.width) || !side(target.height)) {
    error = "the target is " + std::to_string(target.width) + "x" + std::to_string(target.height) +
            "; each side must be 1 to " + std::to_string(KLAV_MEDIA_MAX_TARGET_SIDE) + " pixels";
    return false;
  }
  // Also what keeps target.fit within the three entries of kFits below.
  if (target.fit < KLAV_MEDIA_FIT_COVER || target.fit > KLAV_MEDIA_FIT_STRETCH) {
    error = "the fit " + std::to_string(target.fit) +
            " is none of KLAV_MEDIA_FIT_COVER (0), CONTAIN (1), STRETCH (2)";
    return false;
  }
  if (target.png_mode != KLAV_MEDIA_PNG_SMALLEST && target.png_mode != KLAV_MEDIA_PNG_FAST) {
    error = "the PNG mode " + std::to_string(target.png_mode) +
            " is neither KLAV_MEDIA_PNG_SMALLEST (0) nor KLAV_MEDIA_PNG_FAST (1)";
    return false;
  }
  // Indexed by the C constant, so the order must follow COVER 0, CONTAIN 1, STRETCH 2.
  static constexpr media::Fit kFits[] = {media::Fit::Cover, media::Fit::Contain,
                                         media::Fit::Stretch};
  request.width = target.width;
  request.height = target.height;
  request.fit = kFits[target.fit];
  // The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. The casts drop
  // any bits above the low 24.
  request.background = {static_cast<std::uint8_t>(target.background >> 16),
                        static_cast<std::uint8_t>(target.background >> 8),
                        static_cast<std::uint8_t>(target.background)};
  return true;
}

// Maps everything but FAST to Smallest, relying on ReadTarget having refused unknown modes before.
media::PngMode ModeOf(const klav_media_target& target) {
  return target.png_mode == KLAV_MEDIA_PNG_FAST ? media::PngMode::Fast : media::PngMode::Smallest;
}

// A picture too large to decode (over the pixels a side or in all) apart from any other
// failure, as the decoder answered.
int32_t PictureFailure(media::DecodeResult refusal, const std::string& error) {
  bool tooLarge = refusal == media::DecodeResult::TooLarge;
  return Fail(tooLarge ? KLAV_MEDIA_TOO_LARGE : KLAV_MEDIA_NOT_A_PICTURE, "the data " + error);
}

// Picks the code for a clip that was not prepared; the error must read on after the path, as in
// "clip.mp4 does not exist".
int32_t ClipFailure(media::ClipEnd end, const std::string& path, const std::string& error) {
  int32_t code = KLAV_MEDIA_CLIP_FAILED;
  switch (end) {
    case media::ClipEnd::NoProbe:
      code = KLAV_MEDIA_NO_FFMPEG;
      break;
    case media::ClipEnd::TooLarge:
      code = KLAV_MEDIA_TOO_LARGE;
      break;
    // Both concern the clip against what was asked of it, unlike TooLarge above, which shares its
    // code with oversized pictures.
    case media::ClipEnd::TooLong:
    case media::ClipEnd::DoesNotFit:
      code = KLAV_MEDIA_CLIP_TOO_LARGE;
      break;
    case media::ClipEnd::NoScratch:
      code = KLAV_MEDIA_INTERNAL_ERROR;
      break;
    // These keep the general KLAV_MEDIA_CLIP_FAILED set above. Prepared is listed for
    // completeness: the caller comes here only for other ends.
    case media::ClipEnd::Prepared:
    case media::ClipEnd::Unreadable:
    case media::ClipEnd::Failed:
    case media::ClipEnd::Stopped:
      break;
  }
  return Fail(code, path + " " + error);
}

// Runs one call's work; an exception from it becomes a code, never crosses into the host.
template <typename Work>
int32_t Guarded(klav_media_buffer* out, Work work) {
  // Emptied before anything can fail, so a failed call never leaves an old pointer behind. It does
  // not free: a caller reusing a buffer must release the earlier result first, or lose its block.
  Clear(out);
  try {
    // bad_alloc derives from std::exception, so its handler has to stay first to keep its own
    // code.
    return work();
  } catch (const std::bad_alloc&) {
    return Fail(KLAV_MEDIA_OUT_OF_MEMORY, "out of memory while preparing");
  } catch (const std::exception& failure) {
    return Fail(KLAV_MEDIA_INTERNAL_ERROR, std::string("internal failure: ") + failure.what());
  } catch (...) {
    return Fail(KLAV_MEDIA_INTERNAL_ERROR, "internal failure");
  }
}

// The PNG of a prepared picture, within `maxBytes` when that is not 0.
std::vector<std::uint8_t> Encoded(const media::Picture& picture, const klav_media_target& target,
                                  std::uint32_t maxBytes) {
  // 0 stands for no limit, which is how the entry points without a max_bytes argument share this
  // path.
  if (maxBytes == 0) return media::EncodePng(picture, ModeOf(target));
  return media::EncodePngWithin(picture.rgb.data(), picture.width, picture.height, maxBytes,
                                ModeOf(target));
}

// Behind both picture entry points: checks the arguments, decodes and fits the picture, then
// encodes and delivers it. The order of the checks decides which sentence a caller with several
// mistakes gets.
int32_t PrepareFile(const uint8_t* data, size_t size, const klav_media_target* target,
                    std::uint32_t maxBytes, klav_media_buffer* out) {
  return Guarded(out, [&]() -> int32_t {
    if (!data || !target || !out)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "data, target and out must not be null");
    if (size == 0) return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "the data is empty (size 0)");
    media::FitRequest request;
    std::string error;
    if (!ReadTarget(*target, request, error)) return Fail(KLAV_MEDIA_INVALID_ARGUMENT, error);
    media::Picture picture;
    // Starts as Damaged so that a failure which sets no reason is reported as
    // KLAV_MEDIA_NOT_A_PICTURE.
    media::DecodeResult refusal = media::DecodeResult::Damaged;
    if (!media::PreparePicture(std::span(data, size), request, picture, error, &refusal))
      return PictureFailure(refusal, error);
    return Deliver(Encoded(picture, *target, maxBytes), out);
  });
}

// The counterpart of PrepareFile for pixels already decoded: with no decoder to judge them, the
// size, channels and stride are checked here.
int32_t PreparePixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                      int32_t channels, const klav_media_target* target, std::uint32_t maxBytes,
                      klav_media_buffer* out) {
  return Guarded(out, [&]() -> int32_t {
    if (!pixels || !target || !out)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "pixels, target and out must not be null");
    if (width < 1 || height < 1)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "the pixels are " + std::to_string(width) + "x" +
                                                   std::to_string(height) +
                                                   "; each side must be 1 or more");
    if (channels != kRgb && channels != kRgba)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT,
                  "channels is " + std::to_string(channels) + "; it must be 3 (RGB) or 4 (RGBA)");
    // Computed in 64 bits, since a wide row can pass the 32-bit range. For 100 RGB pixels it is
    // 300: a stride of 304, with 4 bytes of padding, is accepted and 299 refused. A negative
    // stride is refused too.
    long long rowBytes = static_cast<long long>(width) * channels;
    if (stride < rowBytes)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT,
                  "the stride is " + std::to_string(stride) + " bytes, less than a row of " +
                      std::to_string(rowBytes) + " bytes (width x channels)");
    media::FitRequest request;
    std::string error;
    if (!ReadTarget(*target, request, error)) return Fail(KLAV_MEDIA_INVALID_ARGUMENT, error);
    // Multiplied in 64 bits: 50000 x 50000 is 2,500,000,000, past what an int32_t holds, and would
    // otherwise slip under the limit as a negative number.
    if (static_cast<long long>(width) * height > KLAV_MEDIA_MAX_SOURCE_PIXELS)
      return Fail(KLAV_MEDIA_TOO_LARGE,
                  "the pixels are " + std::to_string(width) + "x" + std::to_string(height) +
                      ", more than klav_media prepares (" +
                      std::to_string(KLAV_MEDIA_MAX_SOURCE_PIXELS / 1'000'000) + " megapixels)");
    // The stride is known to be positive by now, so the cast to an unsigned size keeps its value.
    media::Picture picture = media::PreparePixels(
        pixels, width, height, static_cast<std::size_t>(stride), channels, request);
    return Deliver(Encoded(picture, *target, maxBytes), out);
  });
}

}  // namespace

extern "C" {

int32_t KLAV_MEDIA_CALL klav_media_prepare_picture(const uint8_t* data, size_t size,
                                                   const klav_media_target* target,
                                                   klav_media_buffer* out) {
  return PrepareFile(data, size, target, 0, out);
}

int32_t KLAV_MEDIA_CALL klav_media_prepare_picture_within(const uint8_t* data, size_t size,
                                                          const klav_media_target* target,
                                                          uint32_t max_bytes,
                                                          klav_media_buffer* out) {
  // A max_bytes of 0 lifts the limit, making this the same as klav_media_prepare_picture.
  return PrepareFile(data, size, target, max_bytes, out);
}

int32_t KLAV_MEDIA_CALL klav_media_prepare_pixels(const uint8_t* pixels, int32_t width,
                                                  int32_t height, int32_t stride, int32_t channels,
                                                  const klav_media_target* target,
                                                  klav_media_buffer* out) {
  return PreparePixels(pixels, width, height, stride, channels, target, 0, out);
}

int32_t KLAV_MEDIA_CALL klav_media_prepare_pixels_within(
    const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t channels,
    const klav_media_target* target, uint32_t max_bytes, klav_media_buffer* out) {
  // Here too a max_bytes of 0 means no limit.
  return PreparePixels(pixels, width, height, stride, channels, target, max_bytes, out);
}

int32_t KLAV_MEDIA_CALL klav_media_prepare_clip(const char* path_utf8,
                                                const klav_media_clip_target* target,
                                                klav_media_progress progress, void* context,
                                                klav_media_buffer* out) {
  // Arguments are checked first, then the file, then ffmpeg, so a wrong argument is reported even
  // where ffmpeg is not installed.
  return Guarded(out, [&]() -> int32_t {
    if (!path_utf8 || !target || !out)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "path_utf8, target and out must not be null");
    std::string path(path_utf8);
    if (path.empty()) return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "the clip's path is empty");
    media::ClipRequest request;
    std::string error;
    // A clip has no use for the PNG mode, so a copy with a valid one goes to ReadTarget; whatever
    // the caller left in that field is not refused.
    klav_media_target frame = target->frame;
    frame.png_mode = KLAV_MEDIA_PNG_SMALLEST;
    if (!ReadTarget(frame, request.frame, error)) return Fail(KLAV_MEDIA_INVALID_ARGUMENT, error);
    // Unlike the picture calls, where 0 means no limit, a clip must state one.
    if (target->max_bytes == 0)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "max_bytes is 0; the clip needs room");
    if (target->max_fps < 1 || target->max_fps > kMaxFps)
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT, "max_fps is " + std::to_string(target->max_fps) +
                                                   "; it must be 1 to " + std::to_string(kMaxFps));
    // Written so that NaN fails too.
    if (!(target->start_seconds >= 0) || !(target->duration_seconds >= 0))
      return Fail(KLAV_MEDIA_INVALID_ARGUMENT,
                  "start_seconds and duration_seconds must be 0 or more");
    request.maxBytes = target->max_bytes;
    request.maxFps = target->max_fps;
    request.startSeconds = target->start_seconds;
    request.durationSeconds = target->duration_seconds;
    std::uintmax_t size = 0;
    // Asked for the check alone, the size going unused: a missing file or a directory gets its own
    // code before any program is looked for.
    if (!media::RegularFileSize(path, size, error))
      return Fail(KLAV_MEDIA_FILE_UNREADABLE, path + " " + error);
    std::optional<std::filesystem::path> ffmpeg = common::FindProgram("ffmpeg");
    if (!ffmpeg)
      return Fail(KLAV_MEDIA_NO_FFMPEG, std::string("no ffmpeg program in the folders of PATH: ") +
                                            common::kFfmpegInstallHint);
    // The callback is optional; the context goes back to the caller untouched.
    auto report = [&](double fraction) {
      if (progress) progress(fraction, context);
    };
    media::PreparedClip clip;
    media::ClipEnd end = media::PrepareClip(*ffmpeg, path, request, report, clip);
    if (end != media::ClipEnd::Prepared) return ClipFailure(end, path, clip.error);
    return Deliver(clip.mp4, out);
  });
}

// Releases a block made by Deliver with the matching free. The buffer is emptied afterwards, so a
// second call on the same one does nothing; a copy of the struct would still hold the old pointer.
void KLAV_MEDIA_CALL klav_media_free(klav_media_buffer* buffer) {
  if (!buffer) return;
  std::free(buffer->data);
  Clear(buffer);
}

// Points into this thread's string: a later failure on the same thread may change or move the
// text, so a caller that keeps it must copy it. Empty until the thread's first failure.
const char* KLAV_MEDIA_CALL klav_media_error_text(void) {
  return lastError.c_str();
}

const char* KLAV_MEDIA_CALL klav_media_version(void) {
  return KLAV_MEDIA_VERSION_STRING;
}

}  // extern "C"
