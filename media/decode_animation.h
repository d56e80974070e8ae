// The frames of an animated GIF or WebP, each composited on the file's canvas as a viewer shows
// it, by the same maintained decoders as still pictures, bounded before each allocation: the
// canvas's size, the number of frames and the pixels decoded in all.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "media/decode.h"

namespace media {

struct AnimationBounds {
  // The canvas's declared size, as for a still picture.
  DecodeBounds canvas;
  int maxFrames = 0;
  // The canvas pixels of all frames together.
  long long maxWork = 0;
};

// One composited frame: the whole canvas, RGBA with straight alpha, rows top down, and how long
// it shows in milliseconds. Returning false stops the decoding.
using FrameSink = std::function<bool(const std::uint8_t* rgba, int width, int height, int delayMs)>;

// Hands `sink` every frame in order; on anything but Decoded, `error` completes a sentence that
// starts with the file's name. A GIF or WebP of one frame gives that frame.
DecodeResult DecodeAnimation(std::span<const std::uint8_t> file, const AnimationBounds& bounds,
                             const FrameSink& sink, std::string& error);

// A frame delay below this is a file written for viewers that show it as kDefaultFrameDelay, as
// every common viewer does.
constexpr int kMinFrameDelay = 20;
constexpr int kDefaultFrameDelay = 100;

}  // namespace media
