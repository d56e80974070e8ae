// The pictures a configuration shows (image widgets, backgrounds, picture and slideshow pages),
// each decoded and fitted once for the size it is shown at; an animated GIF or WebP keeps every
// frame so prepared, and plays them in a loop at their own delays. At most kMaxCachedPictures
// are kept, so that a slideshow of a large folder running for days holds a bounded memory.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "media/animation_prep.h"
#include "media/fit.h"
#include "show/config.h"

namespace show {

class PictureCache {
 public:
  // The picture at `path` fitted to width x height, or nullptr with `error` saying why it cannot
  // be shown. A picture that failed is not tried again at every frame. Of an animation, the
  // frame shown `played` after it began; `untilNext`, when given, is lowered to the time left
  // until its next frame is due.
  const media::Picture* Get(const std::filesystem::path& path, const media::FitRequest& request,
                            std::string& error, std::chrono::milliseconds played = {},
                            std::chrono::milliseconds* untilNext = nullptr);

 private:
  using Key = std::tuple<std::filesystem::path, int, int, int, int, bool>;
  struct Entry {
    media::Picture picture;
    // An animation's frames, and the length of one round of them.
    std::vector<media::AnimationFrame> frames;
    long long roundMs = 0;
    std::string error;
  };
  std::map<Key, Entry> entries_;
  // The keys in the order they were added, the oldest first.
  std::deque<Key> order_;
};

// More pictures than a dashboard holds; fewer than would fill a small machine's memory.
constexpr std::size_t kMaxCachedPictures = 24;

// The request for `resampling` in a box of width x height.
media::FitRequest FitRequestFor(int width, int height, media::Fit fit, media::Rgb background,
                                Resampling resampling);

}  // namespace show
