// Turns a clip into what the panel plays: an H.264 MP4 at the panel's size and within its byte
// limit, transcoded by the ffmpeg program found on PATH, started with no shell between.
//
// The clip is untrusted input. ffmpeg reads only the named file, as a container of the formats
// people bring (no playlists, no lists of other files, no other protocol); ffprobe measures it
// first, so that a clip whose frames are too large or that plays too long is refused before it
// is decoded; every program run has a time limit; the temporary folder goes on every road.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "media/fit.h"

namespace media {

// The largest frame ffmpeg decodes for the panel: 8K, a side and in all.
inline constexpr int kMaxClipSide = 8192;
inline constexpr long long kMaxClipPixels = 8192LL * 4320;
// The lowest video bitrate at which a clip at the panel's size is still pleasant to watch. A
// clip that would need less is measured (a part encoded at both, compared by SSIM with the
// source) and taken when it keeps that quality; else, or when it needs far less, it is refused
// with the length that fits at this rate.
inline constexpr double kMinWatchableBitsPerSecond = 150'000;

struct ClipRequest {
  FitRequest frame;
  int maxFps = 30;
  std::uint32_t maxBytes = 0;
  // The part of the clip kept: from startSeconds, for durationSeconds (0 keeps it to its end).
  double startSeconds = 0;
  double durationSeconds = 0;
  // Asked at least every 100 ms while ffmpeg runs; true stops it and the preparation.
  std::function<bool()> stopRequested;
};

enum class ClipEnd {
  Prepared,
  NoProbe,     // ffprobe, which comes with ffmpeg, is neither beside it nor on PATH
  Unreadable,  // no clip of a format klav converts, damaged, or without video
  TooLarge,    // its frames are over kMaxClipSide or kMaxClipPixels
  TooLong,     // it plays longer than the byte limit holds at a watchable quality
  DoesNotFit,  // over the byte limit even at the lowest bitrate tried
  Failed,      // ffmpeg failed or ran past its time
  Stopped,     // stopRequested answered true
  NoScratch,   // no temporary folder could be made for ffmpeg's output
};

struct PreparedClip {
  std::vector<std::uint8_t> mp4;
  // A frame of the source as it is shown (its rotation applied); 0 when ffprobe did not say.
  int sourceWidth = 0;
  int sourceHeight = 0;
  double sourceSeconds = 0;  // how long the whole source plays
  double keptSeconds = 0;    // how long the part prepared plays
  // The most the byte limit holds at kMinWatchableBitsPerSecond.
  double longestSeconds = 0;
  // The video bitrate the encoder was held under, and whether it was what decided the size
  // (the clip would have come out larger at the quality aimed at).
  long long capBitsPerSecond = 0;
  bool capped = false;
  // When the preparation failed: what completes a sentence that starts with the input's path.
  std::string error;
};

// Told how much of the work is done, from 0 to 1, never decreasing, 1 once on success.
using ClipProgress = std::function<void(double fraction)>;

// Prepares `input` (a UTF-8 path) with the `ffmpeg` program (and the ffprobe beside it).
// Prints nothing.
ClipEnd PrepareClip(const std::filesystem::path& ffmpeg, const std::string& input,
                    const ClipRequest& request, const ClipProgress& progress, PreparedClip& clip);

}  // namespace media
