// The fault matrix: every road run once cleanly, then once for every platform call it made with
// that call failing once, and once with every call from it on failing (the device pulled out at
// that point). Each run is judged on its answers, the handles it left open, the memory it left
// allocated, and whether the same road then runs cleanly again in the same process.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "exports/klav.h"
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
  int runs = 0, sound = 0, closed = 0, noLeak = 0, recovered = 0, passed = 0;
};

class Matrix {
 public:
  // Runs one road through the whole matrix; false when its clean run is not clean.
  bool RunRoad(Road& road) {
    CloseEverything();
    sim::Reset();
    road.Attach();
    sim::ClearLog();
    Run clean;
    road.Drive(clean);
    std::vector<sim::Call> cleanLog = sim::Log();
    cleanWire_ = Wire();
    clean_ = clean;

    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < cleanLog.size(); ++k)
      if (CanFail(cleanLog[k].op)) positions.push_back(k);
    std::printf("%s: %zu calls in the clean run, %zu that can fail\n",
                std::string(road.Name()).c_str(), cleanLog.size(), positions.size());

    bool cleanOk = clean.Unsound().empty() && Unclosed().empty();
    for (const Run::Answer& answer : clean.Answers()) cleanOk = cleanOk && answer.value != 0;
    if (!cleanOk) {
      std::printf("  the clean run is not clean: every answer must be a success\n");
      ++failed_;
      return false;
    }

    reported_ = 0;
    for (bool onward : {false, true}) {
      Tally tally;
      for (std::size_t k : positions) RunFaulted(road, cleanLog, k, onward, tally);
      std::printf(
          "  %-28s %4d runs: sound answers %d, handles closed %d, no leak %d, recovered %d\n",
          onward ? "every call from k failing:" : "call k failing once:", tally.runs, tally.sound,
          tally.closed, tally.noLeak, tally.recovered);
      passed_ += tally.passed;
      failed_ += tally.runs - tally.passed;
    }
    return true;
  }

  int Passed() const { return passed_; }
  int Failed() const { return failed_; }

 private:
  void RunFaulted(Road& road, const std::vector<sim::Call>& cleanLog, std::size_t k, bool onward,
                  Tally& tally) {
    CloseEverything();
    sim::Reset();
    road.Attach();
    sim::ClearLog();
    sim::FailCallAt(k, onward);
    Run faulted;
    road.Drive(faulted);

    std::vector<std::string> problems = faulted.Unsound();
    bool sound = problems.empty();
    // The numbering of the faults must follow the log, or the matrix tests nothing.
    const std::vector<sim::Call>& log = sim::Log();
    if (k >= log.size() || log[k].op != cleanLog[k].op)
      problems.push_back("the faulted call is not the clean run's call " + std::to_string(k));
    std::vector<std::string> left = Unclosed();
    problems.insert(problems.end(), left.begin(), left.end());
    bool closed = left.empty();

    sim::ClearFaults();
    sim::ClearLog();
    OpenBefore before{sim::OpenFiles(), sim::OpenLists()};
    Run again;
    road.Drive(again);
    bool recovered = again.Unsound().empty() && Unclosed(before).empty() &&
                     SameAnswers(again, clean_) && Wire() == cleanWire_;
    if (!recovered) problems.push_back("the road does not run cleanly again afterwards");
    bool noLeak = NoLeak();
    if (!noLeak) problems.push_back("memory left allocated");

    ++tally.runs;
    tally.sound += sound;
    tally.closed += closed;
    tally.noLeak += noLeak;
    tally.recovered += recovered;
    if (problems.empty()) {
      ++tally.passed;
      return;
    }
    for (const std::string& problem : problems) {
      if (++reported_ > kReportedFailures) return;
      std::printf("  FAILED %s, call %zu (%s) %s: %s\n", std::string(road.Name()).c_str(), k,
                  sim::OpName(cleanLog[k].op),
                  onward ? "and every later call failing" : "failing once", problem.c_str());
    }
  }

  Run clean_;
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
