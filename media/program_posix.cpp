#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "media/output_lines.h"
#include "media/program.h"

extern char** environ;

namespace media {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// How often a program that writes nothing is checked for its end.
constexpr std::chrono::milliseconds kWaitStep{10};

// Waits for the child to be gone, whatever a signal interrupts.
void Reap(pid_t child) {
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<fs::path> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view folders(path);
  while (!folders.empty()) {
    std::size_t end = folders.find(':');
    std::string_view folder = folders.substr(0, end);
    if (!folder.empty()) {
      fs::path candidate = fs::path(folder) / name;
      std::error_code failure;
      if (fs::is_regular_file(candidate, failure) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (end == std::string_view::npos) break;
    folders.remove_prefix(end + 1);
  }
  return std::nullopt;
}

ProgramEnd RunProgram(const fs::path& program, const ProgramRun& run) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int output[2] = {-1, -1};
  if (run.onOutputLine && pipe2(output, O_CLOEXEC) != 0) return ProgramEnd::NotStarted;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    if (output[0] >= 0) close(output[0]), close(output[1]);
    return ProgramEnd::NotStarted;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output[1] >= 0)
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* log = run.errorLog.empty() ? "/dev/null" : run.errorLog.c_str();
  posix_spawn_file_actions_addopen(&actions, 2, log, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child;
  int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output[1] >= 0) close(output[1]);
  if (spawned != 0) {
    if (output[0] >= 0) close(output[0]);
    return ProgramEnd::NotStarted;
  }

  Clock::time_point started = Clock::now();
  // Why the program must end now, if it must.
  auto cutShort = [&]() -> std::optional<ProgramEnd> {
    if (run.timeLimit.count() > 0 && Clock::now() - started >= run.timeLimit)
      return ProgramEnd::TimedOut;
    if (run.stopRequested && run.stopRequested()) return ProgramEnd::Stopped;
    return std::nullopt;
  };
  std::optional<ProgramEnd> cut;
  if (output[0] >= 0) {
    OutputLines lines(run.onOutputLine);
    while (!(cut = cutShort())) {
      pollfd ready{output[0], POLLIN, 0};
      int polled = poll(&ready, 1, static_cast<int>(kStopCheck.count()));
      if (polled < 0 && errno != EINTR) break;
      if (polled <= 0) continue;
      char buffer[4096];
      ssize_t got = read(output[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      lines.Add(buffer, static_cast<std::size_t>(got));
    }
    lines.Finish();
    close(output[0]);
  }
  while (!cut) {
    int status;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ProgramEnd::Succeeded
                                                           : ProgramEnd::Failed;
    if (done < 0 && errno != EINTR) return ProgramEnd::Failed;
    if (!(cut = cutShort())) std::this_thread::sleep_for(kWaitStep);
  }
  kill(child, SIGKILL);
  Reap(child);
  return *cut;
}

}  // namespace media
