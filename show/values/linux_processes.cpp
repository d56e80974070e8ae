// The processes that use the most CPU time and memory, from /proc/PID/stat and statm. A process
// may exit at any moment between the listing and the reads: it is then left out, never an error.
#include <unistd.h>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

// After the name's closing parenthesis of /proc/PID/stat: the state is the first word, the
// user and system times the 12th and 13th, the start time the 20th.
constexpr std::size_t kUserTimeWord = 11;
constexpr std::size_t kSystemTimeWord = 12;
constexpr std::size_t kStartTimeWord = 19;
// /proc/PID/statm: the resident pages are the second number.
constexpr std::size_t kResidentWord = 1;

std::optional<ProcessSample> ReadStat(const std::filesystem::path& folder, std::uint64_t pid) {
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
  return ProcessSample{pid, NamePart(text.substr(open + 1, close - open - 1), true),
                       *user + *system, *start, std::nullopt};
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

}  // namespace

void AddProcesses(const std::filesystem::path& root, const ValueRequest& request,
                  ProcessRanking& ranking, Values& values) {
  const std::size_t busiest = ProcessRanking::Wanted(request, "cpu");
  const std::size_t largest = ProcessRanking::Wanted(request, "mem");
  std::vector<std::filesystem::path> folders;
  for (std::filesystem::path& entry : ListFolder(UnderRoot(root, "/proc"))) {
    if (ParseUnsigned(entry.filename().string())) folders.push_back(std::move(entry));
  }
  std::vector<ProcessSample> processes;
  std::optional<std::uint64_t> machineTicks;
  if (busiest > 0 || largest > 0) {
    const CpuReadings machine = ReadCpuTimes(root);
    if (const auto all = machine.find("cpu"); all != machine.end()) {
      machineTicks = all->second.total;
    }
    for (const std::filesystem::path& folder : folders) {
      std::optional<ProcessSample> process =
          ReadStat(folder, *ParseUnsigned(folder.filename().string()));
      if (!process) continue;
      if (largest > 0) {
        process->resident = ReadResident(folder);
        if (!process->resident) continue;
      }
      processes.push_back(std::move(*process));
    }
  }
  ranking.Add(std::move(processes), folders.size(), machineTicks, busiest, largest, values);
}

}  // namespace show
