#include <signal.h>

#include "tools/stop_signals.h"

namespace tools {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// The shell's exit status of a process ended by signal N.
constexpr int kSignalExitBase = 128;

volatile sig_atomic_t gCaught = 0;
struct sigaction gBefore[kSignalCount];

void Note(int signal) {
  gCaught = signal;
}

}  // namespace

StopSignals::StopSignals() {
  gCaught = 0;
  struct sigaction noting {};
  noting.sa_handler = Note;
  sigemptyset(&noting.sa_mask);
  // No SA_RESTART: a wait in progress returns, so the request is seen at once. A signal the
  // caller had klavctl ignore (nohup, a background job) stays ignored.
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], &noting, &gBefore[i]);
    if (gBefore[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &gBefore[i], nullptr);
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gBefore[i], nullptr);
}

bool StopSignals::Caught() {
  return gCaught != 0;
}

int StopSignals::EndAsAsked() {
  int signal = gCaught;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  raise(signal);
  return kSignalExitBase + signal;
}

}  // namespace tools
