/*
 * Turns SIGINT and SIGTERM into a flag and a byte in a pipe: the flag answers whether to stop, and
 * the byte, which is never read back, ends the current poll() and later ones at once.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "show/stop_signal.h"

namespace show {

namespace {

std::atomic<bool> gStop{false};
// The handler writes a byte here, so that a wait in poll() ends at once.
int gPipe[2] = {-1, -1};

void OnSignal(int) {
  gStop = true;
  if (gPipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(gPipe[1], &byte, 1);
    (void)ignored;
  }
}

}  // namespace

void InstallStopHandlers() {
  if (pipe(gPipe) == 0) {
    // Non-blocking, so that the write in the signal handler returns even when repeated signals
    // have filled the pipe.
    for (int end : gPipe) fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    for (int end : gPipe) fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
  return gStop;
}

bool WaitForStop(std::chrono::milliseconds time) {
  if (gStop) return true;
  if (gPipe[0] < 0) {
    usleep(static_cast<useconds_t>(time.count() * 1000));
    return gStop;
  }
  pollfd wait{gPipe[0], POLLIN, 0};
  poll(&wait, 1, static_cast<int>(time.count()));
  return gStop;
}

void StopFinished() {}

}  // namespace show
