// The fault matrix: every road run once cleanly, then once for every platform call it made with
// that call failing once, and once with every call from it on failing (the device pulled out at
// that point). Each faulted run, in a process of its own, is judged on whether it ran to its end,
// its answers, the handles it left open, the memory it left allocated, and whether the same road
// then runs cleanly again in that process.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "klav.h"
#include "tests/fault_matrix/road.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KLAV_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define KLAV_LEAK_CHECK 1
#endif
#endif

namespace matrix {
namespace {

using sim::Op;

// At most this many failure lines are printed per road; the counts cover every run.
constexpr int kReportedFailures = 40;

bool CanFail(Op op) {
  return op != Op::Sleep && op != Op::GetHidGuid;
}

// What the device received: the output reports, features and writes that went through.
struct Sent {
  Op op;
  std::vector<std::uint8_t> data;
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> Wire() {
  std::vector<Sent> wire;
  for (const sim::Call& call : sim::Log())
    if ((call.op == Op::SetOutputReport || call.op == Op::SetFeature || call.op == Op::WriteFile) &&
        call.result == 1)
      wire.push_back({call.op, call.data});
  return wire;
}

bool SameAnswers(const Run& a, const Run& b) {
  if (a.Answers().size() != b.Answers().size()) return false;
  for (std::size_t i = 0; i < a.Answers().size(); ++i)
    if (a.Answers()[i].name != b.Answers()[i].name || a.Answers()[i].value != b.Answers()[i].value)
      return false;
  return true;
}

// What was open on the bus before a run, and stays excused.
struct OpenBefore {
  std::vector<platform::HANDLE> files;
  std::size_t lists = 0;
};

// Handles still open on the bus that the library never tried to close. One whose close the
// fault refused is the platform's doing, not the library's.
std::vector<std::string> Unclosed(const OpenBefore& before = {}) {
  std::vector<std::string> left;
  for (platform::HANDLE file : sim::OpenFiles())
    if (!CloseAttempted(file) &&
        std::find(before.files.begin(), before.files.end(), file) == before.files.end())
      left.push_back("a device handle left open");
  std::size_t refusedLists = before.lists;
  for (const sim::Call& call : sim::Log())
    if (call.op == Op::DestroyList && call.result == 0) ++refusedLists;
  if (sim::OpenLists() > refusedLists) left.push_back("an interface list left open");
  return left;
}

bool NoLeak() {
#ifdef KLAV_LEAK_CHECK
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

// The library's process-wide state brought back to closed through the exports, before the bus
// under it is replaced.
void CloseEverything() {
  KLAV_CloseDevice();
  CloseDevice_K915();
}

struct Tally {
  int runs = 0, noCrash = 0, sound = 0, closed = 0, noLeak = 0, recovered = 0, passed = 0;
};

// What a faulted run found, as its process's exit status: kJudged plus one bit per property that
// failed. Any other status is a crash or a sanitizer's finding.
constexpr int kJudged = 64;
constexpr int kUnsound = 1, kUnclosed = 2, kLeak = 4, kNotRecovered = 8;

class Matrix {
 public:
  // Runs one road through the whole matrix; a clean run that is not clean counts as one failure
  // and ends the road there.
  void RunRoad(Road& road) {
    CloseEverything();
    sim::Reset();
    road.Attach();
    sim::ClearLog();
    Run clean;
    road.Drive(clean);
    cleanLog_ = sim::Log();
    cleanWire_ = Wire();
    clean_ = clean;

    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < cleanLog_.size(); ++k)
      if (CanFail(cleanLog_[k].op)) positions.push_back(k);
    std::printf("%s: %zu calls in the clean run, %zu that can fail\n",
                std::string(road.Name()).c_str(), cleanLog_.size(), positions.size());

    bool cleanOk = clean.Unsound().empty() && Unclosed().empty() && NoLeak();
    for (const Run::Answer& answer : clean.Answers()) cleanOk = cleanOk && answer.value != 0;
    if (!cleanOk) {
      std::printf("  the clean run is not clean: every answer must be a success\n");
      ++failed_;
      return;
    }

    reported_ = 0;
    for (bool onward : {false, true}) {
      Tally tally;
      for (std::size_t k : positions) Tell(road, k, onward, tally);
      std::printf(
          "  %-27s %3d runs: no crash %d, sound answers %d, handles closed %d, no leak %d, "
          "recovered %d\n",
          onward ? "every call from k failing:" : "call k failing once:", tally.runs, tally.noCrash,
          tally.sound, tally.closed, tally.noLeak, tally.recovered);
      passed_ += tally.passed;
      failed_ += tally.runs - tally.passed;
    }
  }

  int Passed() const { return passed_; }
  int Failed() const { return failed_; }

 private:
  // Runs the faulted road in a process of its own, so that a crash, a sanitizer's finding or a
  // leak belongs to this run alone, and tallies what it found.
  void Tell(Road& road, std::size_t k, bool onward, Tally& tally) {
    int lines[2];
    if (pipe(lines) != 0) std::abort();
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
      close(lines[0]);
      std::vector<std::string> problems;
      int found = RunFaulted(road, k, onward, problems);
      for (const std::string& problem : problems) {
        std::string line = problem + "\n";
        if (write(lines[1], line.data(), line.size()) < 0) break;
      }
      _exit(kJudged + found);
    }
    close(lines[1]);
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = read(lines[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    close(lines[0]);
    int status = 0;
    waitpid(child, &status, 0);
    int found = WIFEXITED(status) ? WEXITSTATUS(status) - kJudged : -1;
    bool crashed = found < 0 || found > (kUnsound | kUnclosed | kLeak | kNotRecovered);
    if (crashed) text += "crashed or a sanitizer found a fault\n";

    ++tally.runs;
    tally.noCrash += !crashed;
    tally.sound += !crashed && !(found & kUnsound);
    tally.closed += !crashed && !(found & kUnclosed);
    tally.noLeak += !crashed && !(found & kLeak);
    tally.recovered += !crashed && !(found & kNotRecovered);
    if (!crashed && found == 0 && text.empty()) {
      ++tally.passed;
      return;
    }
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      if (++reported_ > kReportedFailures) return;
      std::printf("  FAILED %s, call %zu (%s) %s: %s\n", std::string(road.Name()).c_str(), k,
                  sim::OpName(cleanLog_[k].op),
                  onward ? "and every later call failing" : "failing once",
                  text.substr(at, end - at).c_str());
    }
  }

  // The faulted run, then the same road without faults; the properties that failed, as bits.
  int RunFaulted(Road& road, std::size_t k, bool onward, std::vector<std::string>& problems) {
    CloseEverything();
    sim::Reset();
    road.Attach();
    sim::ClearLog();
    sim::FailCallAt(k, onward);
    Run faulted;
    road.Drive(faulted);

    int found = 0;
    problems = faulted.Unsound();
    if (!problems.empty()) found |= kUnsound;
    // The numbering of the faults must follow the log, or the matrix tests nothing.
    const std::vector<sim::Call>& log = sim::Log();
    if (k >= log.size() || log[k].op != cleanLog_[k].op) {
      problems.push_back("the faulted call is not the clean run's call " + std::to_string(k));
      found |= kUnsound;
    }
    std::vector<std::string> left = Unclosed();
    if (!left.empty()) found |= kUnclosed;
    problems.insert(problems.end(), left.begin(), left.end());

    sim::ClearFaults();
    sim::ClearLog();
    OpenBefore before{sim::OpenFiles(), sim::OpenLists()};
    Run again;
    road.Drive(again);
    if (!again.Unsound().empty() || !Unclosed(before).empty() || !SameAnswers(again, clean_) ||
        Wire() != cleanWire_) {
      problems.push_back("the road does not run cleanly again afterwards");
      found |= kNotRecovered;
    }
    if (!NoLeak()) {
      problems.push_back("memory left allocated");
      found |= kLeak;
    }
    return found;
  }

  Run clean_;
  std::vector<sim::Call> cleanLog_;
  std::vector<Sent> cleanWire_;
  int passed_ = 0, failed_ = 0, reported_ = 0;
};

}  // namespace
}  // namespace matrix

int main() {
  matrix::Matrix matrix;
  for (auto& road : {matrix::MakeObjectRoad(), matrix::MakePlainRoad(), matrix::MakeGenericRoad()})
    matrix.RunRoad(*road);
  std::printf("%d passed, %d failed\n", matrix.Passed(), matrix.Failed());
  return matrix.Failed() == 0 ? 0 : 1;
}
