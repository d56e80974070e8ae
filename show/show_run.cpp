#include "show/show_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>

#include "common/stop_request.h"
#include "common/utf8_path.h"
#include "media/png_budget.h"
#include "show/builtin_configs.h"
#include "show/config_checks.h"
#include "show/config_file.h"
#include "show/frame_memory.h"
#include "show/frame_values.h"
#include "show/running_config.h"
#include "show/values_json.h"

namespace show {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a missing panel is searched for.
constexpr milliseconds kSearchPause{2000};
// A page whose pixels do not change sends nothing: the panel is asked this often whether it is
// still there, so that an unplug is noticed and the frame sent again after the replug.
constexpr milliseconds kPresenceCheck{2000};
// How often the panel's direction is read again, to see a turn by another program.
constexpr milliseconds kDirectionPause{5000};
// Rates and the CPU load need two samples: a preview waits this long between them.
constexpr milliseconds kPreviewWarmUp{500};
// A frame interval of whole seconds starts each frame this long after a second begins, so
// that a clock on the glass turns with the second.
constexpr milliseconds kAfterSecond{20};

void SayAs(std::string_view voice, const std::string& sentence) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(voice.size()), voice.data(),
               sentence.c_str());
  std::fflush(stderr);
}

void Say(const std::string& sentence) {
  SayAs(kShowVoice, sentence);
}

// What tells that the configuration file changed.
struct FileStamp {
  fs::file_time_type time;
  std::uintmax_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const fs::path& file) {
  std::error_code error;
  FileStamp stamp{fs::last_write_time(file, error), 0};
  if (error) return std::nullopt;
  stamp.size = fs::file_size(file, error);
  if (error) return std::nullopt;
  return stamp;
}

// The configuration of the options, as given or built in.
std::string ReadConfig(const ShowOptions& options, Config& config) {
  std::string error;
  if (options.configFile.empty()) {
    error = ParseConfig(DefaultDashboard(options.direction.value_or(0), HasGpu()), {}, config);
  } else {
    error = LoadConfig(options.configFile, config);
  }
  if (error.empty() && options.direction) config.direction = *options.direction;
  return error;
}

void PrintValues(const Values& values) {
  std::string line = ValuesJsonLine(values) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// How long to wait after a frame that began at `start`: the interval, never less than nothing
// (a slow frame is followed at once, frames never pile up), and whole seconds kept in step
// with the clock.
milliseconds PauseAfter(Clock::time_point start, milliseconds interval) {
  auto now = Clock::now();
  auto pause = std::chrono::duration_cast<milliseconds>(start + interval - now);
  if (interval.count() % 1000 == 0) {
    auto wall = std::chrono::system_clock::now().time_since_epoch();
    auto intoSecond = std::chrono::duration_cast<milliseconds>(wall) % 1000;
    // Moves the wake-up to just after the nearest start of a second.
    long long wakeInto = ((intoSecond + pause).count() % 1000 + 1000) % 1000;
    long long shift = kAfterSecond.count() - wakeInto;
    if (shift > 500) shift -= 1000;
    if (shift <= -500) shift += 1000;
    pause += milliseconds(shift);
  }
  return std::max(pause, milliseconds(0));
}

class Loop {
 public:
  Loop(const ShowOptions& options, Config config, PanelLink& panel)
      : options_(options),
        panel_(panel),
        running_(std::make_unique<RunningConfig>(std::move(config), Clock::now(), Teller())),
        system_(SystemRootFromEnvironment()) {
    if (!options_.configFile.empty()) stamp_ = StampOf(options_.configFile);
    Began();
  }

  ShowEnd Run() {
    long long frames = 0;
    ShowEnd end = ShowEnd::Done;
    while (!common::StopRequests::Requested()) {
      Clock::time_point start = Clock::now();
      Reload();
      if (!connected_ && start >= nextSearch_) Search(start);
      CheckPresence(start);
      if (connected_ && start >= nextDirectionRead_) ReadDirection(start);
      if (options_.once && !connected_) {
        end = ShowEnd::Failed;
        break;
      }
      if (!Frame(start) && options_.once) end = ShowEnd::Failed;
      if (options_.once || (options_.frames > 0 && ++frames >= options_.frames)) break;
      if (common::StopRequests::Wait(PauseUntilNextFrame(start))) break;
    }
    if (connected_) panel_.Close(options_.once ? OnExit::Keep : running_->config().onExit);
    if (common::StopRequests::Requested()) Say("stopped");
    common::StopRequests::Finished();
    return end;
  }

 private:
  // The loop's lines start with the name of the command that runs it.
  void Say(const std::string& sentence) const { SayAs(options_.voice, sentence); }
  std::function<void(const std::string&)> Teller() const {
    return [this](const std::string& sentence) { Say(sentence); };
  }

  // A changed configuration file replaces the running one when it reads well; otherwise the
  // running one goes on, and the reason is said once.
  void Reload() {
    if (options_.replacement)
      if (std::optional<Config> next = options_.replacement()) Replace(std::move(*next));
    if (options_.configFile.empty()) return;
    std::optional<FileStamp> stamp = StampOf(options_.configFile);
    if (stamp == stamp_) return;
    stamp_ = stamp;
    Config config;
    std::string error = ReadConfig(options_, config);
    if (!error.empty()) {
      Say("the changed configuration is not used, the previous one goes on: " + error);
      return;
    }
    Replace(std::move(config));
  }

  void Replace(Config config) {
    bool turned = config.direction != running_->config().direction;
    running_.reset();
    running_ = std::make_unique<RunningConfig>(std::move(config), Clock::now(), Teller());
    Say("configuration " + common::Utf8Of(running_->config().file) + " reloaded");
    said_.clear();
    lastPixels_.clear();
    Began();
    // A new direction is set by opening the panel afresh.
    if (turned && connected_) {
      panel_.Close(OnExit::Keep);
      connected_ = false;
      nextSearch_ = Clock::now();
      Search(nextSearch_);
    }
  }

  // A configuration began: its checks start afresh. The built-in dashboard names values that
  // only some systems give, and is not checked.
  void Began() {
    bool own = !running_->config().file.empty();
    missing_ = own ? std::make_unique<MissingNames>(running_->config()) : nullptr;
    checkedSize_.clear();
    CheckPlaces();
  }

  // A widget wholly outside the picture of the direction in use is said once for each size.
  void CheckPlaces() {
    if (running_->config().file.empty()) return;
    int direction = Direction();
    int width = connected_ ? size_.width : DefaultWidth(direction);
    int height = connected_ ? size_.height : DefaultHeight(direction);
    std::string key = std::to_string(width) + "x" + std::to_string(height);
    if (key == checkedSize_) return;
    checkedSize_ = key;
    for (const std::string& sentence : WidgetsOutside(running_->config(), width, height, direction))
      Say(sentence);
  }

  // The direction frames are drawn for: the panel's, once it is known.
  int Direction() const { return turned_ ? *turned_ : running_->config().direction; }

  // Another program may have turned the panel: from the next frame on, the layout for its
  // direction is drawn (the built-in dashboard's own for it), and the panel is not turned back.
  void ReadDirection(Clock::time_point now) {
    nextDirectionRead_ = now + kDirectionPause;
    int direction = 0;
    PanelSize size;
    std::string why;
    if (!panel_.ReadDirection(direction, size, why)) return Lost(why);
    if (direction == Direction()) return;
    Say("the panel was turned to " + std::to_string(direction) +
        " degrees by another program; drawing for " + std::to_string(size.width) + "x" +
        std::to_string(size.height));
    size_ = size;
    turned_ = direction;
    lastPixels_.clear();
    // The built-in dashboard is running (the studio's own configurations come without a file
    // option too, and are kept).
    if (running_->config().file.empty()) {
      Config config;
      ShowOptions turned = options_;
      turned.direction = direction;
      if (ReadConfig(turned, config).empty()) {
        running_ = std::make_unique<RunningConfig>(std::move(config), Clock::now(), Teller());
        turned_.reset();
      }
    }
    CheckPlaces();
  }

  void Search(Clock::time_point now) {
    nextSearch_ = now + kSearchPause;
    std::string why;
    int direction = running_->config().direction;
    if (!panel_.Connect(direction, size_, why)) {
      if (options_.once)
        Say(why);
      else if (!searchSaid_)
        Say(why + "; searching again every 2 seconds");
      searchSaid_ = true;
      return;
    }
    connected_ = true;
    searchSaid_ = false;
    nextPresenceCheck_ = now + kPresenceCheck;
    lastPixels_.clear();
    clipShown_ = false;
    turned_.reset();
    nextDirectionRead_ = now + kDirectionPause;
    CheckPlaces();
    Say("panel found: " + std::to_string(size_.width) + "x" + std::to_string(size_.height) +
        " at " + std::to_string(direction) + " degrees");
  }

  void Lost(const std::string& why) {
    Say("panel lost (" + why + "); searching again every 2 seconds");
    panel_.Close(OnExit::Keep);
    connected_ = false;
    searchSaid_ = true;
    nextSearch_ = Clock::now() + kSearchPause;
  }

  // The interval's pause, cut short when an animation's next frame is due sooner, but never
  // shorter than the shortest interval.
  milliseconds PauseUntilNextFrame(Clock::time_point start) const {
    milliseconds pause = PauseAfter(start, running_->config().interval);
    std::optional<milliseconds> next = running_->NextAnimationFrame();
    if (!next) return pause;
    auto now = Clock::now();
    auto due =
        std::chrono::duration_cast<milliseconds>(start + std::max(*next, kShortestInterval) - now);
    return std::max(std::min(pause, due), milliseconds(0));
  }

  void CheckPresence(Clock::time_point now) {
    if (!connected_ || now < nextPresenceCheck_) return;
    nextPresenceCheck_ = now + kPresenceCheck;
    std::string why;
    if (!panel_.Present(why)) Lost(why);
  }

  // A problem is said once while a configuration runs, not at every frame.
  void Problem(const std::string& problem) {
    if (!problem.empty() && said_.insert(problem).second) Say(problem);
  }

  // Draws and, when it changed, uploads one frame; false when the panel did not take it.
  bool Frame(Clock::time_point start) {
    const bool everything =
        options_.printValues || options_.allValues || (missing_ && missing_->Watching());
    Values values =
        FrameValues(system_, everything ? ValueRequest::Everything() : running_->request(),
                    &running_->execs(), std::chrono::system_clock::now(), start);
    for (const std::string& note : system_.TakeNotes()) Say(note);
    running_->Record(values);
    if (options_.printValues) PrintValues(values);
    if (missing_)
      for (const std::string& sentence : missing_->Observe(values)) Say(sentence);
    if (running_->Advance(start)) clipShown_ = false;
    const Page& page = running_->page();
    std::string problem;
    if (page.kind == PageKind::Clip) {
      if (options_.onFrame) options_.onFrame({nullptr, values, running_->pageIndex(), connected_});
      if (!connected_ || clipShown_) return true;
      const std::vector<std::uint8_t>* mp4 = running_->Clip(size_, problem);
      Problem(problem);
      if (!mp4) return false;
      lastPixels_.clear();
      if (!Send(*mp4, true)) return false;
      clipShown_ = true;
      return true;
    }
    int width = connected_ ? size_.width : DefaultWidth(Direction());
    int height = connected_ ? size_.height : DefaultHeight(Direction());
    const media::Picture* picture = running_->Still(values, start, width, height, problem);
    Problem(problem);
    if (options_.onFrame) options_.onFrame({picture, values, running_->pageIndex(), connected_});
    if (!picture || !connected_) return picture != nullptr;
    // The pixels decide: a frame like the last one the panel took is neither encoded nor sent.
    if (picture->rgb == lastPixels_) return true;
    // Frames come again and again: the fast mode costs a fraction of the smallest one's time.
    std::vector<std::uint8_t> png =
        media::EncodeFrameWithin(picture->rgb.data(), picture->width, picture->height, kFrameBytes,
                                 media::PngMode::Fast, frameStream_);
    if (png.empty()) {
      Problem("a frame cannot be encoded: out of memory");
      return false;
    }
    if (size_.pictureLimit >= 0 && png.size() > static_cast<std::size_t>(size_.pictureLimit)) {
      Problem("a frame is larger than the panel takes (" + std::to_string(size_.pictureLimit) +
              " bytes): it is not sent");
      return false;
    }
    if (!Send(png, false)) return false;
    lastPixels_ = picture->rgb;
    return true;
  }

  bool Send(const std::vector<std::uint8_t>& bytes, bool video) {
    std::string why;
    if (panel_.Upload(bytes, video, why)) return true;
    Lost(why);
    return false;
  }

  const ShowOptions& options_;
  PanelLink& panel_;
  std::unique_ptr<RunningConfig> running_;
  SystemValues system_;
  std::optional<FileStamp> stamp_;
  bool connected_ = false;
  PanelSize size_;
  Clock::time_point nextSearch_{};
  Clock::time_point nextPresenceCheck_{};
  // The search was said to be going on: it is not said again at every try.
  bool searchSaid_ = false;
  // The problems of the running configuration said so far: a slideshow's broken picture is
  // said once, not at every round.
  std::set<std::string> said_;
  std::vector<std::uint8_t> lastPixels_;
  // What the frames' budgeted encoding carries from one frame to the next.
  media::FrameStream frameStream_;
  bool clipShown_ = false;
  std::unique_ptr<MissingNames> missing_;
  // The picture size the widgets' places were checked for.
  std::string checkedSize_;
  Clock::time_point nextDirectionRead_{};
  // The direction another program turned the panel to, while the configuration says another.
  std::optional<int> turned_;
};

}  // namespace

bool HasGpu() {
  SystemValues system(SystemRootFromEnvironment());
  const Values values = system.Sample(Clock::now(), ValueRequest::Only({"gpu.0.*", "gpu.0.mem.*"}));
  return std::any_of(values.begin(), values.end(),
                     [](const auto& value) { return value.first.starts_with("gpu.0."); });
}

ShowEnd LoadShowConfig(const ShowOptions& options, Config& config) {
  std::string error = ReadConfig(options, config);
  if (error.empty()) return ShowEnd::Done;
  std::fprintf(stderr, "klavctl: %s\n", error.c_str());
  return ShowEnd::ConfigError;
}

ShowEnd RunShow(const ShowOptions& options, PanelLink& panel) {
  Config config;
  if (LoadShowConfig(options, config) != ShowEnd::Done) return ShowEnd::ConfigError;
  return RunShowConfig(options, std::move(config), panel);
}

ShowEnd RunShowConfig(const ShowOptions& options, Config config, PanelLink& panel) {
  common::StopRequests stops;
  KeepFrameMemory();
  Loop loop(options, std::move(config), panel);
  return loop.Run();
}

ShowEnd PreviewShow(const ShowOptions& options, const fs::path& out) {
  Config config;
  if (LoadShowConfig(options, config) != ShowEnd::Done) return ShowEnd::ConfigError;
  const auto page = static_cast<std::size_t>(options.page);
  if (page < 1 || page > config.pages.size()) {
    Say("--page " + std::to_string(options.page) + " is past the configuration's " +
        std::to_string(config.pages.size()) + (config.pages.size() == 1 ? " page" : " pages"));
    return ShowEnd::ConfigError;
  }
  // The page drawn is the one page of the preview.
  config.pages = {config.pages[page - 1]};
  if (config.pages.front().kind == PageKind::Clip) {
    Say(std::string(page == 1 ? "the first page" : "page " + std::to_string(page)) +
        " is a clip: a preview draws dashboards and pictures");
    return ShowEnd::Failed;
  }
  for (const std::string& sentence :
       WidgetsOutside(config, DefaultWidth(config.direction), DefaultHeight(config.direction),
                      config.direction))
    Say(sentence);
  SystemValues system(SystemRootFromEnvironment());
  RunningConfig running(std::move(config), Clock::now(), Say);
  running.execs().WaitForFirstRuns();
  const ValueRequest request = options.printValues ? ValueRequest::Everything() : running.request();
  system.Sample(Clock::now(), request);
  common::StopRequests::Wait(kPreviewWarmUp);
  Clock::time_point now = Clock::now();
  Values values =
      FrameValues(system, request, &running.execs(), std::chrono::system_clock::now(), now);
  running.Record(values);
  if (options.printValues) PrintValues(values);
  running.Advance(now);
  const Config& used = running.config();
  std::string problem;
  const media::Picture* picture = running.Still(values, now, DefaultWidth(used.direction),
                                                DefaultHeight(used.direction), problem);
  if (!problem.empty()) Say(problem);
  if (!picture) return ShowEnd::Failed;
  std::vector<std::uint8_t> png = media::EncodePng(*picture);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  file.close();
  if (png.empty() || !file) {
    Say(common::Utf8Of(out) + " cannot be written");
    return ShowEnd::Failed;
  }
  return ShowEnd::Done;
}

}  // namespace show
