#include "studio/studio_run.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common/utf8_path.h"
#include "show/builtin_configs.h"
#include "show/config_file.h"
#include "show/show_run.h"
#include "studio/open_browser.h"
#include "studio/studio_server.h"

namespace studio {

namespace {

namespace fs = std::filesystem;

// How often the file is read again for another program's changes.
constexpr std::chrono::seconds kFileCheck{1};

// The start of the studio's lines on stderr, its own and those of the loop it runs.
constexpr char kVoice[] = "klavctl studio";

void Say(const std::string& sentence) {
  std::fprintf(stderr, "%s: %s\n", kVoice, sentence.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string EditBlocked(const fs::path& config) {
  return !config.empty() && BeingEdited(config) ? BeingEditedSentence(config) : std::string();
}

show::ShowEnd RunStudio(const StudioOptions& options, show::PanelLink& panel) {
  const fs::path& file = options.configFile;
  std::unique_ptr<EditLock> lock;
  std::string text, problem;
  show::Config config;
  std::error_code ignored;
  fs::path folder = file.empty() ? fs::current_path(ignored) : fs::absolute(file, ignored);
  if (!file.empty()) {
    folder = folder.parent_path();
    lock = EditLock::Take(file);
    if (!lock) {
      std::fprintf(stderr, "%s\n", BeingEditedSentence(file).c_str());
      return show::ShowEnd::Failed;
    }
  }
  bool exists = !file.empty() && fs::exists(file, ignored);
  if (exists) {
    if (!fs::is_regular_file(file, ignored) || !ReadConfigText(file, text)) {
      Say(common::Utf8Of(file) + " cannot be read");
      return show::ShowEnd::Failed;
    }
    problem = show::LoadConfig(file, config);
  } else {
    text = show::DefaultDashboard(0, show::HasGpu());
    if (!file.empty()) Say(common::Utf8Of(file) + " is new: the first save writes it");
  }
  // The page opens on a wrong file too, to mend it; meanwhile the built-in dashboard runs.
  if (!exists || !problem.empty())
    show::ParseConfig(show::DefaultDashboard(0, show::HasGpu()), {}, config);
  if (!problem.empty()) Say(problem);

  Workspace workspace(file, folder, text, problem, config, std::move(lock));
  StudioServer server(workspace);
  std::string why;
  int port = server.Bind(options.port, why);
  if (port == 0) {
    Say(why);
    return show::ShowEnd::Failed;
  }
  Rules rules{NewToken(), port};
  server.Start(rules);
  std::string address =
      "http://127.0.0.1:" + std::to_string(port) + "/?" + kTokenQuery + "=" + rules.token;
  std::printf("studio: %s\n", address.c_str());
  std::fflush(stdout);
  if (options.openBrowser && !OpenBrowser(address))
    Say("no browser could be opened: open the address above in one");

  show::ShowOptions loop;
  loop.allValues = true;
  loop.voice = kVoice;
  loop.onFrame = [&workspace](const show::FrameShown& frame) { workspace.TakeFrame(frame); };
  loop.replacement = [&workspace] { return workspace.TakeReplacement(); };
  // Another program's changes to the file are looked for beside the loop, which never waits
  // for a read of the file.
  std::mutex watching;
  std::condition_variable stop;
  bool stopping = false;
  std::thread watcher([&] {
    std::unique_lock<std::mutex> hold(watching);
    while (!stop.wait_for(hold, kFileCheck, [&] { return stopping; })) {
      hold.unlock();
      std::string error = workspace.CheckFile();
      if (!error.empty())
        Say("the changed file is not used, the last good configuration goes on: " + error);
      hold.lock();
    }
  });
  show::ShowEnd end = show::RunShowConfig(loop, std::move(config), panel);
  {
    std::lock_guard<std::mutex> hold(watching);
    stopping = true;
  }
  stop.notify_all();
  watcher.join();
  server.Stop();
  return end;
}

}  // namespace studio
