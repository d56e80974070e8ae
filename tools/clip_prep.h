// Turns any clip ffmpeg reads into what the panel plays: an H.264 MP4 at the panel's size and
// within its byte limit, transcoded by the ffmpeg program found on PATH.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fit.h"

namespace tools {

struct ClipRequest {
  int width = 0;
  int height = 0;
  Fit fit = Fit::Cover;
  Rgb background;
  int maxFps = 30;
  std::uint32_t maxBytes = 0;
};

// The ffmpeg program on PATH, or empty.
std::string FindFfmpeg();

// The prepared MP4 made by `ffmpeg`; false with `error` completing a sentence that starts with
// the input's path. On a terminal,
// ffmpeg's progress shows as one updating line on stderr.
bool PrepareClip(const std::string& ffmpeg, const std::string& input, const ClipRequest& request,
                 std::vector<std::uint8_t>& mp4, std::string& error);

}  // namespace tools
