/* klav_media: picture and clip preparation for any host, the public interface of
 * klav_media.dll and libklav_media.so.
 *
 * The panel shows a PNG of exactly its size and plays an H.264 MP4 of its size within a byte
 * limit. This library makes both from what a host holds: a picture file's bytes, raw pixels, or
 * a clip on disk. It is the same code klavctl uses for its uploads. It does not talk to the
 * panel and does not need klav.dll or libklav.so: ask the panel for its size and limits
 * (KLAV_GetImageLimit, KLAV_GetVideoLimit) and pass them here, then hand the buffer to an upload
 * export (KLAV_UploadImage_Dynamic, KLAV_UploadVideo_Dynamic).
 *
 * Conventions, for every call:
 *   - C calling convention, undecorated names (GetProcAddress(module, "klav_media_free")).
 *   - Every klav_media_prepare_* call answers a klav_media_result: KLAV_MEDIA_OK, or a code that
 *     says what kind of failure it was, and klav_media_error_text() then gives the sentence a
 *     host can show its user. Nothing throws, aborts or prints; a failure to allocate memory is
 *     answered as KLAV_MEDIA_OUT_OF_MEMORY.
 *   - Arguments are checked before any work starts: a null pointer the call reads or writes, a
 *     size of 0, or a value outside its documented range answers KLAV_MEDIA_INVALID_ARGUMENT.
 *   - The result is a buffer the library allocated: out->data and out->size are written on
 *     every road where `out` is not null (the result on KLAV_MEDIA_OK, NULL and 0 otherwise).
 *     Release it with klav_media_free, never with the host's free(): on Windows the library and
 *     the host may use different C runtimes. Whatever `out` held before is overwritten, not
 *     freed.
 *   - Input buffers stay the host's; they are read only during the call.
 *
 * Threads: the calls keep no state between them except each thread's last error sentence. Any
 * number of threads may prepare pictures and clips at the same time. The library creates no
 * thread; a clip call runs one ffmpeg process at a time and waits for it.
 *
 * Valid C11 and C++, 32- and 64-bit; the records below have the same layout in every language
 * that follows the platform's C ABI (ctypes, cffi, P/Invoke).
 */
#ifndef KLAV_MEDIA_H
#define KLAV_MEDIA_H

/* The library's version, the same as klav.h's; klav_media_version() answers the version of the
 * library actually loaded. */
#define KLAV_MEDIA_VERSION_MAJOR 1
#define KLAV_MEDIA_VERSION_MINOR 0
#define KLAV_MEDIA_VERSION_PATCH 0
#define KLAV_MEDIA_VERSION_STRING "1.0.0"

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define KLAV_MEDIA_CALL __cdecl
#else
#define KLAV_MEDIA_CALL
#endif

#ifdef __cplusplus
#define KLAV_MEDIA_STATIC_ASSERT(condition, message) static_assert(condition, message)
extern "C" {
#else
#define KLAV_MEDIA_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* ==== Result codes ==== */

typedef enum klav_media_result {
  /* Done: `out` holds the prepared file. */
  KLAV_MEDIA_OK = 0,
  /* A null pointer, a size of 0, a target, fit, stride or channel count outside its range.
   * Nothing was read beyond the arguments themselves. */
  KLAV_MEDIA_INVALID_ARGUMENT = 1,
  /* The bytes are no picture the library reads, or the picture is damaged or truncated. */
  KLAV_MEDIA_NOT_A_PICTURE = 2,
  /* The picture's width x height is more than KLAV_MEDIA_MAX_SOURCE_PIXELS, or a clip's frames
   * are larger than 8192 pixels a side or 8192x4320 in all, so decoding it could exhaust a
   * 32-bit process's memory; nothing was decoded. */
  KLAV_MEDIA_TOO_LARGE = 3,
  /* Memory ran out while preparing. */
  KLAV_MEDIA_OUT_OF_MEMORY = 4,
  /* No ffmpeg program was found in the folders of PATH (ffmpeg.exe on Windows), or no ffprobe
   * beside it or on PATH; the sentence says how to install them. */
  KLAV_MEDIA_NO_FFMPEG = 5,
  /* The clip file is missing, is no regular file, or cannot be read. */
  KLAV_MEDIA_FILE_UNREADABLE = 6,
  /* ffmpeg could not transcode the clip (no video in it, damaged, an unknown format); the
   * sentence carries ffmpeg's own reason. */
  KLAV_MEDIA_CLIP_FAILED = 7,
  /* The clip does not fit in max_bytes at a watchable bitrate (150 kbit/s): the sentence says
   * how many seconds fit; shorten it (duration_seconds) or allow more bytes. */
  KLAV_MEDIA_CLIP_TOO_LARGE = 8,
  /* A fault inside the library that none of the codes above describes; the sentence says
   * what. */
  KLAV_MEDIA_INTERNAL_ERROR = 9
} klav_media_result;

/* The code's name without its prefix ("NOT_A_PICTURE"), or "UNKNOWN" for a value outside the
 * enum. A helper of this header, not an export. */
static inline const char* klav_media_result_name(int32_t code) {
  switch (code) {
    case KLAV_MEDIA_OK:
      return "OK";
    case KLAV_MEDIA_INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case KLAV_MEDIA_NOT_A_PICTURE:
      return "NOT_A_PICTURE";
    case KLAV_MEDIA_TOO_LARGE:
      return "TOO_LARGE";
    case KLAV_MEDIA_OUT_OF_MEMORY:
      return "OUT_OF_MEMORY";
    case KLAV_MEDIA_NO_FFMPEG:
      return "NO_FFMPEG";
    case KLAV_MEDIA_FILE_UNREADABLE:
      return "FILE_UNREADABLE";
    case KLAV_MEDIA_CLIP_FAILED:
      return "CLIP_FAILED";
    case KLAV_MEDIA_CLIP_TOO_LARGE:
      return "CLIP_TOO_LARGE";
    case KLAV_MEDIA_INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    default:
      return "UNKNOWN";
  }
}

/* ==== Limits ==== */

/* The largest target side in pixels; the panel's are 240 and 320. */
#define KLAV_MEDIA_MAX_TARGET_SIDE 8192
/* The most pixels a source picture or pixel buffer may have (100 megapixels). */
#define KLAV_MEDIA_MAX_SOURCE_PIXELS 100000000

/* ==== Records the host fills ==== */

/* How a picture meets the target size. */
typedef enum klav_media_fit {
  /* Fill the whole target and crop the centre of the picture: nothing of the background shows. */
  KLAV_MEDIA_FIT_COVER = 0,
  /* The whole picture, as large as fits, centred on the background. */
  KLAV_MEDIA_FIT_CONTAIN = 1,
  /* The whole picture scaled to the target in each direction; its proportions change. */
  KLAV_MEDIA_FIT_STRETCH = 2
} klav_media_fit;

/* How hard the PNG encoder works; the pixels are the same either way (PNG is lossless). */
typedef enum klav_media_png_mode {
  /* The smallest file the encoder finds: every lossless colour reduction (palette, greyscale)
   * and filter strategy tried, at or below the size of the best general PNG optimisers.
   * 30 to 100 ms of CPU for a 240x320 picture, more for larger ones; use it for
   * a picture uploaded once, since every kibibyte costs 16 ms on the panel's wire. */
  KLAV_MEDIA_PNG_SMALLEST = 0,
  /* One good choice of filter and compression: under a millisecond for a 240x320 drawing of
   * few colours, under 10 ms for a photograph, a few percent larger; for frames redrawn every
   * second (a dashboard). */
  KLAV_MEDIA_PNG_FAST = 1
} klav_media_png_mode;

/* The picture to make: width x height pixels. Set every field (zero-initialise, then fill). */
typedef struct klav_media_target {
  int32_t width;       /* 1 to KLAV_MEDIA_MAX_TARGET_SIDE: ImageLimit.width for the panel */
  int32_t height;      /* 1 to KLAV_MEDIA_MAX_TARGET_SIDE: ImageLimit.height */
  int32_t fit;         /* a klav_media_fit */
  uint32_t background; /* 0xRRGGBB: the letterbox of CONTAIN and what transparency lies over;
                        * the top byte is ignored */
  int32_t png_mode;    /* a klav_media_png_mode; 0 (SMALLEST) when zero-initialised; ignored
                        * for clips */
} klav_media_target;

/* The clip to make: frames of frame.width x frame.height, at most max_bytes in all. */
typedef struct klav_media_clip_target {
  klav_media_target frame; /* size, fit and background of every frame */
  uint32_t max_bytes;      /* 1 or more: VideoLimit.limitA for the panel (1 MiB) */
  int32_t max_fps;         /* 1 to 120: frames a second at most; a slower clip keeps its rate */
  double start_seconds;    /* 0 or more: where in the clip to start */
  double duration_seconds; /* 0 or more: how much of it to take; 0 takes all to the end */
} klav_media_clip_target;

/* A file the library made: `size` bytes at `data`, owned by the library until
 * klav_media_free. */
typedef struct klav_media_buffer {
  uint8_t* data;
  size_t size;
} klav_media_buffer;

/* Called during klav_media_prepare_clip, on the calling thread, with how much of the work is
 * done: from 0 to 1, never decreasing within one call, and 1 once before the call answers
 * KLAV_MEDIA_OK. `context` is the pointer the host passed. It must not call back into
 * klav_media_prepare_clip on the same thread. */
typedef void(KLAV_MEDIA_CALL* klav_media_progress)(double fraction, void* context);

KLAV_MEDIA_STATIC_ASSERT(sizeof(klav_media_result) == 4, "klav_media_result is 32-bit");
KLAV_MEDIA_STATIC_ASSERT(sizeof(klav_media_target) == 20, "klav_media_target is 20 bytes");
KLAV_MEDIA_STATIC_ASSERT(offsetof(klav_media_clip_target, max_bytes) == 20,
                         "max_bytes follows the frame");
KLAV_MEDIA_STATIC_ASSERT(offsetof(klav_media_clip_target, duration_seconds) ==
                             offsetof(klav_media_clip_target, start_seconds) + 8,
                         "the two times are adjacent doubles");

/* ==== Pictures ==== */

/* A picture file's bytes prepared for the panel: decoded, turned upright as its EXIF
 * orientation says (JPEG), fitted to the target, laid over the background where it is
 * transparent, encoded as PNG. Reads PNG, JPEG, GIF (its first frame), BMP and the other
 * formats klavctl's upload reads, with decoders that bound their work on hostile files.
 * data, size: the file's bytes (size 1 or more).
 * target: size, fit, background and PNG mode (see klav_media_target).
 * out: receives the PNG (see the conventions above).
 * Answers OK; INVALID_ARGUMENT (null data, out or target, size 0, a target field out of range);
 * NOT_A_PICTURE (unknown format, damaged or truncated file); TOO_LARGE (more than
 * KLAV_MEDIA_MAX_SOURCE_PIXELS); OUT_OF_MEMORY; INTERNAL_ERROR. */
int32_t KLAV_MEDIA_CALL klav_media_prepare_picture(const uint8_t* data, size_t size,
                                                   const klav_media_target* target,
                                                   klav_media_buffer* out);

/* Raw pixels prepared for the panel: fitted to the target, laid over the background where they
 * are transparent, encoded as PNG. No EXIF: the pixels are taken as upright.
 * pixels: 8-bit sRGB samples, rows top down, each row starting `stride` bytes after the one
 * before; channels 3 is R, G, B and 4 is R, G, B, A with straight (not premultiplied) alpha.
 * The call reads stride * (height - 1) + width * channels bytes.
 * width, height: 1 or more, width * height at most KLAV_MEDIA_MAX_SOURCE_PIXELS.
 * stride: width * channels or more (padding at a row's end is never read).
 * Answers OK; INVALID_ARGUMENT (null pixels, out or target, width or height below 1, channels
 * other than 3 or 4, a stride below width * channels, a target field out of range); TOO_LARGE;
 * OUT_OF_MEMORY; INTERNAL_ERROR. */
int32_t KLAV_MEDIA_CALL klav_media_prepare_pixels(const uint8_t* pixels, int32_t width,
                                                  int32_t height, int32_t stride, int32_t channels,
                                                  const klav_media_target* target,
                                                  klav_media_buffer* out);

/* The same two calls with the PNG held to a byte budget, as klavctl show holds its frames to
 * the panel's wire: a picture whose PNG is larger than max_bytes is reduced to the most colours
 * (a palette, with error diffusion) whose file fits, but never to one whose SSIM against the
 * lossless picture falls below 0.97: a picture that cannot fit that closely comes as the
 * smallest file that keeps it, so larger than max_bytes. A picture that fits stays lossless,
 * byte for byte what the plain call makes. max_bytes 0 sets no budget. (A call of its own, so
 * that klav_media_target keeps the layout hosts of 1.0 were built with.) */
int32_t KLAV_MEDIA_CALL klav_media_prepare_picture_within(const uint8_t* data, size_t size,
                                                          const klav_media_target* target,
                                                          uint32_t max_bytes,
                                                          klav_media_buffer* out);
int32_t KLAV_MEDIA_CALL klav_media_prepare_pixels_within(
    const uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t channels,
    const klav_media_target* target, uint32_t max_bytes, klav_media_buffer* out);

/* ==== Clips ==== */

/* A clip file transcoded for the panel by the ffmpeg program found on PATH (started directly,
 * with no shell): its first video stream, from start_seconds for duration_seconds, fitted to
 * the frame size, at most max_fps, as a baseline H.264 MP4 of at most max_bytes. The clip is
 * treated as hostile: ffprobe (beside ffmpeg or on PATH) measures it first, ffmpeg reads only
 * the named file, and every run has a time limit. Blocks until ffmpeg is done (seconds to
 * minutes for a long clip); the sound is dropped. Its temporary files are removed on every
 * road.
 * path_utf8: the clip's path in UTF-8 (any name, on Windows too).
 * target: see klav_media_clip_target; frame.png_mode is ignored.
 * progress: called as the work goes on (see klav_media_progress); may be null.
 * context: passed to progress as it is; may be null.
 * out: receives the MP4 (see the conventions above).
 * Answers OK; INVALID_ARGUMENT (null path, target or out, an empty path, a field out of range);
 * NO_FFMPEG; FILE_UNREADABLE (no such regular file); TOO_LARGE (its frames); CLIP_FAILED (no
 * clip of a format it converts, damaged, no video, or ffmpeg failed: with ffmpeg's reason);
 * CLIP_TOO_LARGE; OUT_OF_MEMORY; INTERNAL_ERROR (no temporary folder for ffmpeg's output). */
int32_t KLAV_MEDIA_CALL klav_media_prepare_clip(const char* path_utf8,
                                                const klav_media_clip_target* target,
                                                klav_media_progress progress, void* context,
                                                klav_media_buffer* out);

/* ==== Buffers, errors, version ==== */

/* Releases a buffer a prepare call filled, then sets its data to NULL and its size to 0, so a
 * second call is harmless. A null buffer or a buffer whose data is NULL does nothing. */
void KLAV_MEDIA_CALL klav_media_free(klav_media_buffer* buffer);

/* The sentence of the calling thread's last failed prepare call, in English, UTF-8, ending
 * without a full stop ("the data is not a picture klav_media reads (PNG, JPEG, GIF, BMP)");
 * "" before any failure. Never null. Kept per thread: a call on another thread does not change
 * it, and a call that succeeds leaves it as it was. Valid until this thread's next failing call;
 * copy it to keep it. */
const char* KLAV_MEDIA_CALL klav_media_error_text(void);

/* The loaded library's version, "MAJOR.MINOR.PATCH" (KLAV_MEDIA_VERSION_STRING of the header it
 * was built with). Never null; a static string. */
const char* KLAV_MEDIA_CALL klav_media_version(void);

#ifdef __cplusplus
}
#endif

#endif /* KLAV_MEDIA_H */
