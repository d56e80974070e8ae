// Which page shows now: the pages follow each other in the configuration's order, each for its
// time, round and round; a slideshow page shows the pictures of its folder in turn, listed
// afresh each time the page comes.
#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "show/config.h"

namespace show {

class PageSequence {
 public:
  using Clock = std::chrono::steady_clock;
  PageSequence(const Config& config, Clock::time_point start);

  // Moves on to the page that shows at `now`; true when another page (or the first) began.
  bool Advance(Clock::time_point now);
  std::size_t Index() const { return index_; }
  // The slideshow's picture that shows at `now`; empty when its folder holds no picture.
  std::filesystem::path Slide(Clock::time_point now) const;

 private:
  void Begin(Clock::time_point now);
  Clock::duration DurationOf(std::size_t index) const;

  const Config& config_;
  std::size_t index_ = 0;
  Clock::time_point pageStart_;
  bool begun_ = false;
  std::vector<std::filesystem::path> slides_;
  std::mt19937 random_;
};

// The pictures of a folder that klavctl reads (by their start), sorted by name.
std::vector<std::filesystem::path> PicturesIn(const std::filesystem::path& folder);

}  // namespace show
