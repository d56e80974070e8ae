// An animated GIF or WebP made into what the panel shows, frame by frame: each composited frame
// fitted and flattened as PreparePicture does a still, with its delay.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/fit.h"
#include "media/picture.h"

namespace media {

struct AnimationFrame {
  Picture picture;
  int delayMs = 0;
};

// True when the file holds an animation: a GIF of more than one frame, an animated WebP.
bool IsAnimation(std::span<const std::uint8_t> file);

// The prepared frames; false with `error` completing a sentence that starts with the file's
// name. Bounded: the canvas as a still's size, the frames, the pixels decoded, and the memory
// the prepared frames hold.
bool PrepareAnimation(std::span<const std::uint8_t> file, const FitRequest& request,
                      std::vector<AnimationFrame>& frames, std::string& error);

}  // namespace media
