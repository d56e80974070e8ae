// The processes that use the most CPU time and memory, from /proc/PID/stat and statm. A process
// may exit at any moment between the listing and the reads: it is then left out, never an error.
#include <unistd.h>

#include <algorithm>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kPercent = 100.0;
// After the name's closing parenthesis of /proc/PID/stat: the state is the first word, the
// user and system times the 12th and 13th, the start time the 20th.
constexpr std::size_t kUserTimeWord = 11;
constexpr std::size_t kSystemTimeWord = 12;
constexpr std::size_t kStartTimeWord = 19;
// /proc/PID/statm: the resident pages are the second number.
constexpr std::size_t kResidentWord = 1;

struct Process {
  std::uint64_t pid = 0;
  std::string name;
  std::uint64_t ticks = 0;
  std::uint64_t start = 0;
  std::optional<double> percent;
  std::optional<std::uint64_t> resident;
};

std::optional<Process> ReadStat(const std::filesystem::path& folder, std::uint64_t pid) {
  const std::optional<FileText> file = ReadBoundedFile(folder / "stat", kAttributeLimit);
  if (!file) return std::nullopt;
  const std::string_view text = file->text;
  // The name may hold spaces and parentheses itself: it ends at the last ')'.
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  const std::vector<std::string_view> words = Words(Trim(text.substr(close + 1)));
  if (words.size() <= kStartTimeWord) return std::nullopt;
  const auto user = ParseUnsigned(words[kUserTimeWord]);
  const auto system = ParseUnsigned(words[kSystemTimeWord]);
  const auto start = ParseUnsigned(words[kStartTimeWord]);
  if (!user || !system || !start) return std::nullopt;
  return Process{pid, NamePart(text.substr(open + 1, close - open - 1), true), *user + *system,
                 *start, std::nullopt, std::nullopt};
}

std::optional<std::uint64_t> ReadResident(const std::filesystem::path& folder) {
  const std::optional<std::string> text = ReadAttribute(folder / "statm");
  if (!text) return std::nullopt;
  const std::vector<std::string_view> words = Words(*text);
  if (words.size() <= kResidentWord) return std::nullopt;
  const std::optional<std::uint64_t> pages = ParseUnsigned(words[kResidentWord]);
  if (!pages) return std::nullopt;
  return *pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// proc.KIND.N.* for N from 1 to `count`, the processes first to last; nothing past the last.
template <typename Figure>
void AddRanking(Values& values, const std::string& kind, const std::vector<const Process*>& ranked,
                std::size_t count, const char* figureName, const char* unit, Figure figure) {
  for (std::size_t n = 1; n <= count; ++n) {
    const std::string prefix = "proc." + kind + "." + std::to_string(n) + ".";
    const Process* process = n <= ranked.size() ? ranked[n - 1] : nullptr;
    values[prefix + "name"] = Text(process ? std::optional(process->name) : std::nullopt);
    values[prefix + "pid"] =
        Number(process ? std::optional(static_cast<double>(process->pid)) : std::nullopt, kUnitText);
    values[prefix + figureName] = Number(process ? figure(*process) : std::nullopt, unit);
  }
}

}  // namespace

void AddProcesses(const std::filesystem::path& root, const ValueRequest& request,
                  ProcessTimes& previous, Values& values) {
  const std::size_t busiest =
      std::min(request.HighestNumber("proc.cpu", ProcessTimes::kShown), ProcessTimes::kMostShown);
  const std::size_t largest =
      std::min(request.HighestNumber("proc.mem", ProcessTimes::kShown), ProcessTimes::kMostShown);
  std::vector<std::filesystem::path> folders;
  for (std::filesystem::path& entry : ListFolder(UnderRoot(root, "/proc"))) {
    if (ParseUnsigned(entry.filename().string())) folders.push_back(std::move(entry));
  }
  values["proc.count"] = Number(static_cast<double>(folders.size()), kUnitText);
  if (busiest == 0 && largest == 0) return;

  // The machine's ticks between the two samples, all cores together, as cpu.percent counts.
  const CpuReadings machine = ReadCpuTimes(root);
  const auto all = machine.find("cpu");
  std::optional<std::uint64_t> total;
  if (all != machine.end()) total = all->second.total;
  std::optional<double> elapsed;
  if (total && previous.total && *total > *previous.total) {
    elapsed = static_cast<double>(*total - *previous.total);
  }

  std::vector<Process> processes;
  std::map<std::uint64_t, ProcessTimes::Reading> readings;
  for (const std::filesystem::path& folder : folders) {
    const std::uint64_t pid = *ParseUnsigned(folder.filename().string());
    std::optional<Process> process = ReadStat(folder, pid);
    if (!process) continue;
    readings[pid] = {process->ticks, process->start};
    const auto before = previous.readings.find(pid);
    // A number the system gave again to a new process is not the process of the last sample.
    if (elapsed && before != previous.readings.end() && before->second.start == process->start &&
        process->ticks >= before->second.ticks) {
      process->percent =
          std::min(kPercent, kPercent * static_cast<double>(process->ticks - before->second.ticks) /
                                 *elapsed);
    }
    if (largest > 0) {
      process->resident = ReadResident(folder);
      if (!process->resident) continue;
    }
    processes.push_back(std::move(*process));
  }
  previous.readings = std::move(readings);
  previous.total = total;

  std::vector<const Process*> ranked;
  for (const Process& process : processes) ranked.push_back(&process);
  if (busiest > 0) {
    std::vector<const Process*> busy;
    std::copy_if(ranked.begin(), ranked.end(), std::back_inserter(busy),
                 [](const Process* process) { return process->percent.has_value(); });
    std::stable_sort(busy.begin(), busy.end(), [](const Process* a, const Process* b) {
      return *a->percent > *b->percent;
    });
    AddRanking(values, "cpu", busy, busiest, "percent", kUnitPercent,
               [](const Process& process) { return process.percent; });
  }
  if (largest > 0) {
    std::stable_sort(ranked.begin(), ranked.end(), [](const Process* a, const Process* b) {
      return *a->resident > *b->resident;
    });
    AddRanking(values, "mem", ranked, largest, "bytes", kUnitBytes,
               [](const Process& process) -> std::optional<double> {
                 return static_cast<double>(*process.resident);
               });
  }
}

}  // namespace show
