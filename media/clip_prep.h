// Turns any clip ffmpeg reads into what the panel plays: an H.264 MP4 at the panel's size and
// within its byte limit, transcoded by the ffmpeg program found on PATH, started with no shell
// between.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/fit.h"

namespace media {

struct ClipRequest {
  FitRequest frame;
  int maxFps = 30;
  std::uint32_t maxBytes = 0;
  double startSeconds = 0;     // where in the input the clip starts
  double durationSeconds = 0;  // how much of the input it takes; 0: all to the end
};

// The prepared MP4 made by `ffmpeg` from `input` (UTF-8); false with `error` completing a
// sentence that starts with the input's path. On a terminal, ffmpeg's progress shows as one
// updating line on stderr.
bool PrepareClip(const std::filesystem::path& ffmpeg, const std::string& input,
                 const ClipRequest& request, std::vector<std::uint8_t>& mp4, std::string& error);

}  // namespace media
