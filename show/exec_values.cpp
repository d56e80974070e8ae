#include "show/exec_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "common/program.h"
#include "common/utf8_path.h"

namespace show {

namespace {

constexpr char kExecPrefix[] = "exec.";
// A line longer than this is cut: a value is something to show on a small screen.
constexpr std::size_t kMaxLine = 256;

std::string Trimmed(const std::string& text) {
  std::size_t from = text.find_first_not_of(" \t\r");
  if (from == std::string::npos) return {};
  return text.substr(from, text.find_last_not_of(" \t\r") - from + 1);
}

}  // namespace

Value ValueOfLine(const std::string& line) {
  std::string text = Trimmed(line);
  if (text.empty()) return {};
  // strtod sets errno on overflow but does not clear it, so an older error would turn a good
  // number into text.
  errno = 0;
  char* end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  // Only a plain decimal number counts: strtod would also take "nan", "inf" and hex.
  bool plain = text.find_first_not_of("0123456789+-.eE") == std::string::npos;
  // The number must use up the whole text: "42" is a number, "42 C" stays text, and so does
  // "1e999", which overflows.
  if (plain && end == text.c_str() + text.size() && errno == 0 && std::isfinite(number))
    return {number, ""};
  return {text, ""};
}

ExecValues::ExecValues(const std::vector<ExecSource>& sources,
                       std::function<void(const std::string&)> log)
    : sources_(sources), log_(std::move(log)), values_(sources.size()), ranOnce_(sources.size()) {
  // Threads start in the body, once every member they use is initialised. They call log_ without
  // holding the lock, so it must bear calls from several threads at once.
  for (std::size_t i = 0; i < sources_.size(); ++i) threads_.emplace_back([this, i] { Run(i); });
}

ExecValues::~ExecValues() {
  {
    // Setting the flag under the lock keeps a thread from testing it and then falling asleep after
    // the notification. A program still running is not interrupted here; the join waits for it.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ExecValues::WaitForFirstRuns() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] {
    for (bool ran : ranOnce_)
      if (!ran) return false;
    return true;
  });
}

void ExecValues::AddTo(Values& values) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < sources_.size(); ++i)
    values[kExecPrefix + sources_[i].name] = values_[i];
}

void ExecValues::Run(std::size_t index) {
  const ExecSource& source = sources_[index];
  const std::filesystem::path& named = source.command.front();
  bool failing = false;
  while (true) {
    std::optional<std::filesystem::path> program =
        named.has_parent_path() ? std::optional(named) : common::FindProgram(common::Utf8Of(named));
    std::string first;
    bool gotLine = false;
    common::ProgramEnd end = common::ProgramEnd::NotStarted;
    if (program) {
      common::ProgramRun run;
      run.arguments.assign(source.command.begin() + 1, source.command.end());
      run.timeLimit = source.timeLimit;
      // Its first line is its value: the program, and whatever it started, ends there.
      run.firstLineOnly = true;
      run.stopRequested = [this] {
        std::lock_guard lock(mutex_);
        return stopping_;
      };
      run.onOutputLine = [&](std::string_view line) {
        if (gotLine) return;
        gotLine = true;
        first = std::string(line.substr(0, kMaxLine));
      };
      end = common::RunProgram(*program, run);
      if (end == common::ProgramEnd::Stopped) return;
    }
    Value value = gotLine ? ValueOfLine(first) : Value{};
    bool fails = std::holds_alternative<std::monostate>(value.data);
    if (fails != failing) {
      failing = fails;
      std::string name = "exec " + source.name + " (" + common::Utf8Of(named) + ")";
      if (!fails)
        log_(name + " gives a value again");
      else if (!program)
        log_(name + " is not found: its value shows as missing");
      else if (end == common::ProgramEnd::TimedOut)
        log_(name + " ran past its time limit: its value shows as missing");
      else if (end == common::ProgramEnd::Succeeded)
        log_(name + " printed no line: its value shows as missing");
      else
        log_(name + " failed: its value shows as missing");
    }
    std::unique_lock lock(mutex_);
    values_[index] = std::move(value);
    ranOnce_[index] = true;
    changed_.notify_all();
    if (changed_.wait_for(lock, source.interval, [this] { return stopping_; })) return;
  }
}

}  // namespace show
