// The processes through the system's process table: names from a snapshot, CPU times and
// memory from each process that lets itself be asked (the system's protected ones do not).
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include "show/values/name_part.h"
#include "show/values/win32_sources.h"

namespace show {

namespace {

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The program's file name without ".exe", as the task manager shows it.
std::string ShortName(const wchar_t* file) {
  std::wstring name(file);
  constexpr std::wstring_view kExe = L".exe";
  if (name.size() > kExe.size() &&
      _wcsicmp(name.c_str() + name.size() - kExe.size(), kExe.data()) == 0) {
    name.resize(name.size() - kExe.size());
  }
  return NamePart(Utf8(name.c_str()), true);
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace

void AddProcesses(const ValueRequest& request, ProcessRanking& ranking, Values& values) {
  const std::size_t busiest = ProcessRanking::Wanted(request, "cpu");
  const std::size_t largest = ProcessRanking::Wanted(request, "mem");
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return;
  std::vector<ProcessSample> processes;
  std::size_t count = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    ++count;
    if (busiest == 0 && largest == 0) continue;
    // A process that exits between the snapshot and these calls is left out.
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process.valid()) continue;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) continue;
    ProcessSample sample{entry.th32ProcessID, ShortName(entry.szExeFile),
                         Ticks(kernel) + Ticks(user), Ticks(created), std::nullopt};
    if (largest > 0) {
      PROCESS_MEMORY_COUNTERS memory{};
      memory.cb = sizeof memory;
      if (!K32GetProcessMemoryInfo(process.get(), &memory, sizeof memory)) continue;
      sample.resident = memory.WorkingSetSize;
    }
    processes.push_back(std::move(sample));
  }
  std::optional<std::uint64_t> machineTicks;
  if (const std::optional<CpuTimes> machine = MachineTimes()) machineTicks = machine->total;
  ranking.Add(std::move(processes), count, machineTicks, busiest, largest, values);
}

}  // namespace show
