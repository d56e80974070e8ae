#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "common/stop_request.h"

namespace common {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// The shell's exit status of a process ended by signal N.
constexpr int kSignalExitBase = 128;

volatile sig_atomic_t gCaught = 0;
struct sigaction gBefore[kSignalCount];
// The handler writes a byte here, so that a wait in poll() ends at once; made once a process.
int gPipe[2] = {-1, -1};

void Note(int signal) {
  gCaught = signal;
  if (gPipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(gPipe[1], &byte, 1);
    (void)ignored;
  }
}

}  // namespace

StopRequests::StopRequests() {
  gCaught = 0;
  if (gPipe[0] < 0 && pipe(gPipe) == 0) {
    for (int end : gPipe) fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    for (int end : gPipe) fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  // A request of an earlier instance is not this one's.
  char drained[16];
  while (gPipe[0] >= 0 && read(gPipe[0], drained, sizeof drained) > 0) {
  }
  struct sigaction noting {};
  noting.sa_handler = Note;
  sigemptyset(&noting.sa_mask);
  // No SA_RESTART: a wait in progress returns, so the request is seen at once.
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], &noting, &gBefore[i]);
    if (gBefore[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &gBefore[i], nullptr);
  }
}

StopRequests::~StopRequests() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gBefore[i], nullptr);
}

bool StopRequests::Requested() {
  return gCaught != 0;
}

bool StopRequests::Wait(std::chrono::milliseconds time) {
  if (gCaught) return true;
  if (gPipe[0] < 0) {
    usleep(static_cast<useconds_t>(time.count() * 1000));
    return gCaught != 0;
  }
  pollfd wait{gPipe[0], POLLIN, 0};
  poll(&wait, 1, static_cast<int>(time.count()));
  return gCaught != 0;
}

void StopRequests::Finished() {}

int StopRequests::EndAsAsked() {
  int signal = gCaught;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  raise(signal);
  return kSignalExitBase + signal;
}

}  // namespace common
