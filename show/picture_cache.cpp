#include "show/picture_cache.h"

#include <algorithm>

#include "common/utf8_path.h"
#include "media/input_file.h"
#include "media/picture_prep.h"

namespace show {

namespace {

// A picture file larger than this is no picture anyone shows on a small panel.
constexpr std::uintmax_t kMaxPictureFile = 64u << 20;
// Timers wake a little early on some systems (by up to a tick, 15.6 ms, on Windows): a frame
// due that soon counts as due, so that an early wake-up does not draw again the frame shown.
constexpr long long kTimerSlackMs = 16;

int Packed(media::Rgb colour) {
  return colour.r << 16 | colour.g << 8 | colour.b;
}

}  // namespace

media::FitRequest FitRequestFor(int width, int height, media::Fit fit, media::Rgb background,
                                Resampling resampling) {
  media::FitRequest request{width, height, fit, background};
  request.linearLight = resampling == Resampling::Linear;
  return request;
}

const media::Picture* PictureCache::Get(const std::filesystem::path& path,
                                        const media::FitRequest& request, std::string& error,
                                        std::chrono::milliseconds played,
                                        std::chrono::milliseconds* untilNext) {
  Key key{path,
          request.width,
          request.height,
          static_cast<int>(request.fit),
          Packed(request.background),
          request.linearLight};
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    Entry entry;
    std::string name = common::Utf8Of(path);
    media::InputFile file;
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!file.Open(name, why))
      entry.error = name + " " + why;
    else if (file.size() > kMaxPictureFile)
      entry.error = name + " is larger than a picture klavctl shows (64 MiB)";
    else if (!file.Read(kMaxPictureFile, bytes, why))
      entry.error = name + " " + why;
    else if (media::IsAnimation(bytes) ? !media::PrepareAnimation(bytes, request, entry.frames, why)
                                       : !media::PreparePicture(bytes, request, entry.picture, why))
      entry.error = name + " " + why;
    for (const media::AnimationFrame& frame : entry.frames) entry.roundMs += frame.delayMs;
    // A full cache drops the picture it took last: a page that cycles through more pictures
    // than it keeps then decodes only those past its size each round, not every one of them.
    if (order_.size() >= kMaxCachedPictures) {
      entries_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_back(key);
    found = entries_.emplace(key, std::move(entry)).first;
  }
  const Entry& entry = found->second;
  error = entry.error;
  if (!error.empty()) return nullptr;
  if (entry.frames.empty()) return &entry.picture;
  // The frame whose time holds the moment `played` falls on in the current round.
  long long round = played.count() / entry.roundMs * entry.roundMs, ends = round;
  for (const media::AnimationFrame& frame : entry.frames) {
    ends += frame.delayMs;
    if (played.count() + kTimerSlackMs < ends) {
      if (untilNext)
        *untilNext = std::min(*untilNext, std::chrono::milliseconds(ends - played.count()));
      return &frame.picture;
    }
  }
  // Due at the end of the round: the first frame of the next one.
  if (untilNext)
    *untilNext =
        std::min(*untilNext,
                 std::chrono::milliseconds(ends + entry.frames.front().delayMs - played.count()));
  return &entry.frames.front().picture;
}

}  // namespace show
