/*
 * Turns sampled values and the time into what the panel shows for one configuration. Record feeds
 * the graphs' history, then Advance picks the page, and Still gives its picture or Clip its
 * converted video. What those two return belongs to this object and ends with it when a reload
 * replaces it.
 */
#include "show/running_config.h"

#include "show/config_names.h"

#include <algorithm>

#include "common/program.h"
#include "common/stop_request.h"
#include "common/utf8_path.h"
#include "media/clip_prep.h"

namespace show {

namespace fs = std::filesystem;

// Members are initialized in the order the header declares them: config_ comes first because
// request_, sequence_ and execs_ are built from it. sequence_ keeps a reference to it, so the
// object must not be moved once built.
RunningConfig::RunningConfig(Config config, Clock::time_point start,
                             std::function<void(const std::string&)> log)
    : config_(std::move(config)),
      request_(ValueRequest::Only(ValueNamesOf(config_))),
      start_(start),
      sequence_(config_, start),
      execs_(std::make_unique<ExecValues>(config_.execs, std::move(log))) {}

void RunningConfig::Record(const Values& values) {
  for (std::size_t p = 0; p < config_.pages.size(); ++p)
    for (std::size_t w = 0; w < config_.pages[p].widgets.size(); ++w) {
      const Widget& widget = config_.pages[p].widgets[w];
      if (widget.type != WidgetType::Graph) continue;
      const auto capacity = static_cast<std::size_t>(widget.history);
      if (widget.each.empty()) {
        history_.Record(p, w, ResolveNumber(widget.value, values), capacity);
        continue;
      }
      // Each match keeps a separate history, told apart by the cell's name.
      for (const Repeat& cell : MatchesOf(widget.each, values))
        history_.Record(p, w, ResolveNumber(widget.value, values, &cell), capacity, cell.name);
    }
}

const media::Picture* RunningConfig::Still(const Values& values, Clock::time_point now, int width,
                                           int height, std::string& problem) {
  const Page& current = page();
  problem.clear();
  // Counted from the configuration's start, not the page's, so a dashboard's animations run on
  // while another page shows.
  auto played = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
  if (current.kind == PageKind::Dashboard) {
    drawn_ = painter_.Paint(current, pageIndex(), values, history_, width, height, problem, played);
    nextFrame_ = painter_.NextAnimationFrame();
    return &drawn_;
  }
  // Picture and slideshow pages pass no played time below, so an animated file stays at one frame
  // and no next one is due.
  nextFrame_.reset();
  fs::path file = current.path;
  if (current.kind == PageKind::Slideshow) {
    file = sequence_.Slide(now);
    if (file.empty()) {
      problem = common::Utf8Of(current.path) + " holds no picture klavctl reads";
      return nullptr;
    }
  }
  return painter_.Pictures().Get(
      file, FitRequestFor(width, height, current.fit, current.background, current.resampling),
      problem);
}

const std::vector<std::uint8_t>* RunningConfig::Clip(const PanelSize& size, std::string& problem) {
  auto found = clips_.find(pageIndex());
  // A failure is kept as well, so a broken clip is not converted again at every frame.
  if (found != clips_.end()) {
    problem = found->second.second;
    return problem.empty() ? &found->second.first : nullptr;
  }
  const Page& current = page();
  std::vector<std::uint8_t> mp4;
  std::optional<fs::path> ffmpeg = common::FindProgram("ffmpeg");
  if (!ffmpeg) {
    problem = std::string("clips need ffmpeg, which is not on PATH: ") + common::kFfmpegInstallHint;
  } else {
    media::ClipRequest request;
    request.frame = {size.videoWidth, size.videoHeight, current.fit, current.background};
    request.maxFps = current.fps;
    // A negative limit becomes 0; cast directly, -1 would turn into 4294967295.
    request.maxBytes = static_cast<std::uint32_t>(std::max(size.videoLimit, 0));
    // A stop ends a long conversion too.
    request.stopRequested = [] { return common::StopRequests::Requested(); };
    media::PreparedClip prepared;
    if (media::PrepareClip(*ffmpeg, common::Utf8Of(current.path), request, {}, prepared) ==
        media::ClipEnd::Prepared)
      mp4 = std::move(prepared.mp4);
    else
      problem = common::Utf8Of(current.path) + " " + prepared.error;
  }
  auto& entry = clips_[pageIndex()];
  // `problem` must come in empty: Clip does not clear it, and text left in it would be stored as
  // this page's failure.
  entry = {std::move(mp4), problem};
  return problem.empty() ? &entry.first : nullptr;
}

}  // namespace show
