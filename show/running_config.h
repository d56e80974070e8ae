// One configuration at work: its pages in turn, its graphs' history, its programs, its pictures
// and its prepared clips. A reload replaces it whole.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "show/config.h"
#include "show/dashboard.h"
#include "show/exec_values.h"
#include "show/page_sequence.h"
#include "show/panel_link.h"

namespace show {

class RunningConfig {
 public:
  using Clock = std::chrono::steady_clock;
  // `log` receives the sentences of the configuration's programs.
  RunningConfig(Config config, Clock::time_point start,
                std::function<void(const std::string&)> log);

  const Config& config() const { return config_; }
  // The values the configuration reads, so that a frame samples those alone.
  const ValueRequest& request() const { return request_; }
  ExecValues& execs() { return *execs_; }

  // Keeps the history of every graph of every page.
  void Record(const Values& values);

  // Moves on to the page of `now`; true when another page began.
  bool Advance(Clock::time_point now) { return sequence_.Advance(now); }
  const Page& page() const { return config_.pages[sequence_.Index()]; }
  std::size_t pageIndex() const { return sequence_.Index(); }

  // The still picture of the current page at width x height, or nullptr (with `problem`) when
  // there is none to show.
  const media::Picture* Still(const Values& values, Clock::time_point now, int width, int height,
                              std::string& problem);

  // How long after the last Still the next frame of an animation it drew is due; nothing when it
  // drew none.
  std::optional<std::chrono::milliseconds> NextAnimationFrame() const { return nextFrame_; }

  // The current clip page's MP4 for the panel, prepared once; nullptr with `problem`.
  const std::vector<std::uint8_t>* Clip(const PanelSize& size, std::string& problem);

 private:
  Config config_;
  ValueRequest request_;
  Clock::time_point start_;
  std::optional<std::chrono::milliseconds> nextFrame_;
  PageSequence sequence_;
  std::unique_ptr<ExecValues> execs_;
  GraphHistory history_;
  DashboardPainter painter_;
  media::Picture drawn_;
  std::map<std::size_t, std::pair<std::vector<std::uint8_t>, std::string>> clips_;
};

}  // namespace show
