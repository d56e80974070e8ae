/*
 * Works out from the time of each call which page shows and, within a slideshow, which picture.
 * The first Advance starts the first page, and later calls move on once the current page's time is
 * up. Begin then resets the start and the picture list, which Slide reads, so Slide needs an
 * Advance before it.
 */
#include "show/page_sequence.h"

#include <algorithm>

#include "common/utf8_path.h"
#include "media/picture_prep.h"

namespace show {

namespace fs = std::filesystem;

std::vector<fs::path> PicturesIn(const fs::path& folder) {
  std::vector<fs::path> pictures;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && media::IsPictureFile(common::Utf8Of(it->path())))
      pictures.push_back(it->path());
  }
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

PageSequence::PageSequence(const Config& config, Clock::time_point start)
    : config_(config), pageStart_(start), random_(std::random_device{}()) {}

PageSequence::Clock::duration PageSequence::DurationOf(std::size_t index) const {
  const Page& page = config_.pages[index];
  if (page.duration.count() > 0) return page.duration;
  // Three pictures at 10 s each give 30 s; an empty folder counts as one picture, so its page
  // still takes time.
  if (page.kind == PageKind::Slideshow)
    return page.perPicture * static_cast<long>(std::max<std::size_t>(slides_.size(), 1));
  return kDefaultPageTime;
}

void PageSequence::Begin(Clock::time_point now) {
  pageStart_ = now;
  slides_.clear();
  const Page& page = config_.pages[index_];
  if (page.kind != PageKind::Slideshow) return;
  slides_ = PicturesIn(page.path);
  if (page.order == SlideOrder::Random) std::shuffle(slides_.begin(), slides_.end(), random_);
}

bool PageSequence::Advance(Clock::time_point now) {
  if (!begun_) {
    begun_ = true;
    Begin(now);
    return true;
  }
  // A lone page never ends, except a slideshow, which wraps to itself and so lists its folder
  // again.
  if (config_.pages.size() < 2 && config_.pages[index_].kind != PageKind::Slideshow) return false;
  if (now - pageStart_ < DurationOf(index_)) return false;
  index_ = (index_ + 1) % config_.pages.size();
  Begin(now);
  return true;
}

fs::path PageSequence::Slide(Clock::time_point now) const {
  if (slides_.empty()) return {};
  const Page& page = config_.pages[index_];
  auto step = (now - pageStart_) / page.perPicture;
  // A page longer than one round starts over: with 3 pictures at 10 s, 45 s in is step 4, index 1.
  return slides_[static_cast<std::size_t>(step) % slides_.size()];
}

}  // namespace show
