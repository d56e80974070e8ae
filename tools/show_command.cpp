/*
 * Reads the options of the show command and runs the dashboard on a panel reached through the
 * library's exports. Add binds the options to a ShowCommand, RunBeforeLibrary handles what needs
 * no panel and checks the configuration, and Run then hands an ExportsPanel to the show loop. The
 * loop drives the panel through the PanelLink interface, and ExitOf turns the way it ended into an
 * exit status.
 */
#include "tools/show_command.h"

#include <cstdio>

#include "common/utf8_path.h"
#include "show/builtin_configs.h"
#include "studio/studio_run.h"
#include "tools/panel_modes.h"
#include "tools/usage_words.h"

namespace tools {

namespace {

// Must equal the initial value of direction_ in the class, since a direction left at that value
// counts as not given.
constexpr int kNoDirection = -1;

// The panel as klavctl show sees it: opened through the object API, turned, and uploaded to.
class ExportsPanel final : public show::PanelLink {
 public:
  // Keeps a reference to the session's exports, so the session must outlive the panel.
  explicit ExportsPanel(const Session& session)
      : api_(session.api), simulated_(session.simulated) {}

  // The order matters: the panel is opened, switched to dynamic mode and turned, and its limits
  // are read last because they depend on the direction. A step runs only if those before it
  // succeeded, so code holds the first failure.
  bool Connect(int direction, show::PanelSize& size, std::string& why) override {
    std::uint32_t count = 0;
    ErrorCode code = api_.KLAV_InitDevice(&count);
    if (code == Success) code = api_.KLAV_SwitchMode_Dynamic(kDevice);
    if (code == Success) code = api_.KLAV_SetDirection(direction, kDevice);
    if (code == Success) code = Limits(size);
    if (code != Success) {
      why = code == DeviceNotFound ? std::string("no panel found") +
                                         (simulated_ ? "" : std::string("; ") + kNoPanelHint)
                                   : std::string("the panel did not take dynamic mode (") +
                                         KLAV_ErrorCodeName(code) + ")";
      // A later step can fail after the panel was opened. A count above 0 marks that case, and the
      // handle is closed so that a failed Connect does not keep it.
      if (count > 0) api_.CloseDevice_K915();
      return false;
    }
    return true;
  }

  // direction is written only after both the screen information and the limits were read, so a
  // failure leaves the caller's value as it was.
  bool ReadDirection(int& direction, show::PanelSize& size, std::string& why) override {
    ScreenInfo screen{};
    ErrorCode code = api_.KLAV_GetScreenInfo(&screen, kDevice);
    if (code == Success) code = Limits(size);
    if (code != Success) {
      why = std::string("the panel did not tell its direction: ") + KLAV_ErrorCodeName(code);
      return false;
    }
    direction = screen.direction;
    return true;
  }

  // Any mode but Dynamic counts as not present; why then tells a panel back at its own pictures
  // from one that gives no usable answer.
  bool Present(std::string& why) override {
    DisplayMode mode = ReadDisplayMode(api_);
    if (mode == DisplayMode::Dynamic) return true;
    why = mode == DisplayMode::Pictures ? "it shows its built-in pictures again"
                                        : "it does not answer";
    return false;
  }

  bool Upload(const std::vector<std::uint8_t>& bytes, bool video, std::string& why) override {
    auto length = static_cast<std::uint32_t>(bytes.size());
    ErrorCode code = video ? api_.KLAV_UploadVideo_Dynamic(bytes.data(), length, kDevice)
                           : api_.KLAV_UploadImage_Dynamic(bytes.data(), length, kDevice);
    if (code == Success) return true;
    why = std::string("an upload failed: ") + KLAV_ErrorCodeName(code);
    return false;
  }

  // Builtin goes through the library's full close, while any other choice closes just the handle,
  // so the panel keeps its mode.
  void Close(show::OnExit onExit) override {
    if (onExit == show::OnExit::Builtin)
      api_.KLAV_CloseDevice();
    else
      api_.CloseDevice_K915();
  }

 private:
  // What the panel takes in its current direction.
  ErrorCode Limits(show::PanelSize& size) {
    ImageLimit image{};
    VideoLimit video{};
    ErrorCode code = api_.KLAV_GetImageLimit(&image, kDevice);
    if (code == Success) code = api_.KLAV_GetVideoLimit(&video, kDevice);
    // Filled only when both limits were read, so size never mixes new picture limits with old
    // video limits.
    if (code == Success)
      size = {image.width, image.height, image.limitA, video.width, video.height, video.limitA};
    return code;
  }

  const Exports& api_;
  // A simulated panel is not pointed to itself.
  bool simulated_;
};

}  // namespace

// A configuration error gives 2, like a usage error. Failed leaves the switch and shares the final
// return, which also covers a value outside the cases.
int ShowCommand::ExitOf(show::ShowEnd end) {
  switch (end) {
    case show::ShowEnd::Done:
      return kExitSuccess;
    case show::ShowEnd::ConfigError:
      return kExitUsage;
    case show::ShowEnd::Failed:
      break;
  }
  return kExitFailure;
}

std::unique_ptr<show::PanelLink> ShowCommand::PanelOf(const Session& session) {
  return std::make_unique<ExportsPanel>(session);
}

// The parser keeps references to the members of this object and writes to them while parsing. The
// object lives on the heap, so moving the returned pointer is harmless, but it must not be
// destroyed before the command line is parsed.
std::unique_ptr<ShowCommand> ShowCommand::Add(CLI::App& app) {
  std::unique_ptr<ShowCommand> show(new ShowCommand);
  CLI::App* command = app.add_subcommand(
      "show",
      "draw a dashboard of live system values (or pictures, a slideshow, clips) on the "
      "panel, until stopped");
  show->command_ = command;
  command->add_option("CONFIG", show->config_,
                      "a TOML configuration (default: the built-in dashboard; see --example)");
  auto* once = command->add_flag("--once", show->once_, "draw and upload one frame, then exit");
  auto* preview = command
                      ->add_option("--preview", show->preview_,
                                   "draw one frame into this PNG file; no panel or library needed")
                      ->type_name("OUT.png")
                      ->excludes(once);
  command->add_option("--frames", show->frames_, "stop after N frames")
      ->type_name("N")
      ->check(WholeNumber("--frames", 1))
      ->excludes(once)
      ->excludes(preview);
  command->add_flag("--values", show->values_,
                    "print each frame's values on stdout, one JSON object a line");
  command
      ->add_option("--direction", show->direction_,
                   "turn the panel to 0, 90, 180 or 270 degrees whatever the configuration "
                   "says (the built-in dashboard has a layout for each)")
      ->check(OneOf(kDirectionWords));
  // Tied to --preview, so giving --page alone is a usage error.
  command
      ->add_option("--page", show->page_,
                   "with --preview: draw page N (counted from 1) in place of the first")
      ->type_name("N")
      ->check(WholeNumber("--page", 1))
      ->needs(preview);
  auto* example =
      command->add_flag("--example", show->example_, "print a commented example configuration")
          ->excludes(once)
          ->excludes(preview);
  command
      ->add_flag("--print-default", show->printDefault_,
                 "print the built-in dashboard (for --direction, default 0) as a configuration")
      ->excludes(once)
      ->excludes(preview)
      ->excludes(example);
  command->footer(
      "Runs until SIGINT (Ctrl+C), SIGTERM or SIGHUP, then does the configuration's on_exit. Exit "
      "status: 0 done, 1 failed, 2 a usage or configuration error.");
  return show;
}

// The direction is passed on only when one was given; otherwise options.direction keeps its
// default and the configuration can decide.
show::ShowOptions ShowCommand::Options() const {
  show::ShowOptions options;
  options.configFile = common::PathFromUtf8(config_);
  if (direction_ != kNoDirection) options.direction = direction_;
  options.once = once_;
  options.frames = frames_;
  options.printValues = values_;
  options.page = page_;
  return options;
}

// An empty result means go on, load the library and call Run. The printing options come first,
// then the preview, so neither reaches the check for another editor of the configuration.
std::optional<int> ShowCommand::RunBeforeLibrary() {
  if (example_ || printDefault_) {
    // The two options exclude each other, so at most one is set here. Without --direction the
    // printed dashboard is the one for 0 degrees; with --direction 90 it is the one for 90.
    std::string text = example_ ? std::string(show::ExampleConfig())
                                : show::PrintedDefault(direction_ == kNoDirection ? 0 : direction_,
                                                       show::HasGpu());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitSuccess;
  }
  if (!preview_.empty())
    return ExitOf(show::PreviewShow(Options(), common::PathFromUtf8(preview_)));
  // Loaded here just to find errors early: the result is dropped, and Run passes the options on,
  // not this object. Any end but Done exits with 2.
  show::Config config;
  if (show::LoadShowConfig(Options(), config) != show::ShowEnd::Done) return kExitUsage;
  std::string blocked = studio::EditBlocked(Options().configFile);
  if (!blocked.empty()) return FailWith(blocked);
  return std::nullopt;
}

// The panel lives on this stack frame, so it exists until RunShow has returned.
int ShowCommand::Run(const Session& session) {
  ExportsPanel panel(session);
  return ExitOf(show::RunShow(Options(), panel));
}

}  // namespace tools
