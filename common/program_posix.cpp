#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "common/output_lines.h"
#include "common/program.h"

extern char** environ;

namespace common {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kFfmpegInstallHint = "install ffmpeg (on Debian: apt install ffmpeg)";

namespace {

// The status of a child whose program could not be started.
constexpr int kExecFailed = 127;

// How often a program that writes nothing is checked for its end.
constexpr std::chrono::milliseconds kWaitStep{10};

// Waits for the child to be gone, whatever a signal interrupts.
void Reap(pid_t child) {
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Ends the child's process group: whatever the program left running goes with it. The group
// keeps its number while any member lives, so this reaches no other process even once the
// child is reaped.
void EndGroup(pid_t child) {
  kill(-child, SIGKILL);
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

fs::path InputUrl(const fs::path&) {
  return "file:/dev/stdin";
}

ProgramEnd RunProgram(const fs::path& program, const ProgramRun& run) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int output[2] = {-1, -1};
  if (run.onOutputLine && pipe2(output, O_CLOEXEC) != 0) return ProgramEnd::NotStarted;
  // Everything the child needs is opened here: between fork and exec it may only make calls
  // that are safe in a copy of a process whose other threads are gone.
  const char* log = run.errorLog.empty() ? "/dev/null" : run.errorLog.c_str();
  int streams[3] = {run.input >= 0 ? fcntl(static_cast<int>(run.input), F_DUPFD_CLOEXEC, 3)
                                   : open("/dev/null", O_RDONLY | O_CLOEXEC),
                    output[1] >= 0 ? output[1] : open("/dev/null", O_WRONLY | O_CLOEXEC),
                    open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  // The child reports a failed exec through this pipe, which its exec closes otherwise.
  int report[2] = {-1, -1};
  auto closeAll = [&] {
    for (int fd : {streams[0], streams[1], streams[2], output[0], report[0], report[1]})
      if (fd >= 0) close(fd);
  };
  if (streams[0] < 0 || streams[1] < 0 || streams[2] < 0 || pipe2(report, O_CLOEXEC) != 0) {
    closeAll();
    return ProgramEnd::NotStarted;
  }
  pid_t parent = getpid();
  pid_t child = fork();
  // Set on both sides, so that the group exists whichever runs first.
  if (child > 0) setpgid(child, child);
  if (child == 0) {
    // Killed when this process ends, however it ends: nothing outlives klav's caller.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kExecFailed);
    setpgid(0, 0);
    for (int target = 0; target < 3; ++target) {
      if (streams[target] == target)
        fcntl(target, F_SETFD, 0);
      else
        dup2(streams[target], target);
    }
    execve(program.c_str(), argv.data(), environ);
    int failure = errno;
    (void)!write(report[1], &failure, sizeof failure);
    _exit(kExecFailed);
  }
  close(report[1]);
  report[1] = -1;
  for (int& fd : streams) close(fd), fd = -1;
  output[1] = -1;
  bool running = child > 0;
  if (running) {
    int failure = 0;
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (got > 0) {
      Reap(child);
      running = false;
    }
  }
  if (!running) {
    closeAll();
    return ProgramEnd::NotStarted;
  }
  close(report[0]);
  report[0] = -1;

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
      if (run.firstLineOnly && lines.count() > 0) break;
    }
    if (!run.firstLineOnly || lines.count() == 0) lines.Finish();
    close(output[0]);
    if (!cut && run.firstLineOnly && lines.count() > 0) {
      EndGroup(child);
      Reap(child);
      return ProgramEnd::Succeeded;
    }
  }
  while (!cut) {
    int status;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      EndGroup(child);
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ProgramEnd::Succeeded
                                                           : ProgramEnd::Failed;
    }
    if (done < 0 && errno != EINTR) return ProgramEnd::Failed;
    if (!(cut = cutShort())) std::this_thread::sleep_for(kWaitStep);
  }
  EndGroup(child);
  Reap(child);
  return *cut;
}

}  // namespace common
