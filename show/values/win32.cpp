// Windows's figures through the Win32 calls that give them. Windows has no load averages and
// no swap figure of its own: those names give nothing.
#include <windows.h>

#include <powrprof.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "show/values/lhm_data.h"
#include "show/values/nvml.h"
#include "show/values/sources.h"
#include "show/values/win32_sources.h"

namespace show {

namespace {

constexpr double kPercent = 100.0;
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr std::chrono::seconds kLhmPause{10};

// One processor's times as the kernel's processor performance class gives them; the kernel
// time includes the idle time.
struct ProcessorTimes {
  // The kernel fills an array of these directly, so the order and width of the fields must stay.
  // Padding brings the 44 bytes of fields to 48, the step from one processor to the next.
  LARGE_INTEGER idle;
  LARGE_INTEGER kernel;
  LARGE_INTEGER user;
  LARGE_INTEGER deferred;
  LARGE_INTEGER interrupt;
  ULONG interrupts;
};
constexpr ULONG kProcessorPerformanceClass = 8;
using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

// Since the kernel time already holds the idle time, kernel + user is the whole and the idle time
// is taken off once: idle 70, kernel 80 and user 20 give 30 busy of 100. If idle exceeds the
// total, busy is 0 instead of wrapping round.
CpuTimes FromIdleKernelUser(std::uint64_t idle, std::uint64_t kernel, std::uint64_t user) {
  const std::uint64_t total = kernel + user;
  return CpuTimes{total >= idle ? total - idle : 0, total};
}

// The per-processor times, through the kernel's own query: Windows exports it from ntdll only,
// so it is found at run time. Nothing where it is missing or fails.
std::vector<CpuTimes> ReadProcessors(QuerySystemInformation query) {
  if (query == nullptr) return {};
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  std::vector<ProcessorTimes> times(system.dwNumberOfProcessors == 0 ? 1
                                                                     : system.dwNumberOfProcessors);
  ULONG returned = 0;
  const ULONG bytes = static_cast<ULONG>(times.size() * sizeof(ProcessorTimes));
  if (query(kProcessorPerformanceClass, times.data(), bytes, &returned) < 0) return {};
  // `returned` is in bytes; entries the kernel did not fill are dropped, so they are not taken for
  // processors with zero times.
  times.resize(returned / sizeof(ProcessorTimes));
  std::vector<CpuTimes> result;
  for (const ProcessorTimes& processor : times) {
    result.push_back(FromIdleKernelUser(static_cast<std::uint64_t>(processor.idle.QuadPart),
                                        static_cast<std::uint64_t>(processor.kernel.QuadPart),
                                        static_cast<std::uint64_t>(processor.user.QuadPart)));
  }
  return result;
}

// Measures against the times kept from the previous call, then replaces them with this call's. The
// first call therefore gives names without numbers. A failed reading is stored too, so the call
// after it also has nothing to compare with.
void AddCpu(std::optional<CpuTimes>& previous_all, std::vector<CpuTimes>& previous_cores,
            QuerySystemInformation query, Values& values) {
  const std::optional<CpuTimes> all = MachineTimes();
  values["cpu.percent"] =
      Number(all && previous_all ? BusyPercent(*previous_all, *all) : std::nullopt, kUnitPercent);
  previous_all = all;

  std::vector<CpuTimes> cores = ReadProcessors(query);
  for (std::size_t core = 0; core < cores.size(); ++core) {
    const std::optional<double> percent = core < previous_cores.size()
                                              ? BusyPercent(previous_cores[core], cores[core])
                                              : std::nullopt;
    values["cpu." + std::to_string(core) + ".percent"] = Number(percent, kUnitPercent);
  }
  previous_cores = std::move(cores);
}

// The processors' current clocks as the power manager gives them.
void AddClocks(Values& values) {
  // PROCESSOR_POWER_INFORMATION, which no header of the SDK declares.
  struct ProcessorPower {
    // The power manager writes these six fields straight into the buffer, so their order and width
    // are fixed even though only currentMhz is read.
    ULONG number;
    ULONG maxMhz;
    ULONG currentMhz;
    ULONG mhzLimit;
    ULONG maxIdleState;
    ULONG currentIdleState;
  };
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  std::vector<ProcessorPower> processors(
      system.dwNumberOfProcessors == 0 ? 1 : system.dwNumberOfProcessors);
  const ULONG bytes = static_cast<ULONG>(processors.size() * sizeof(ProcessorPower));
  std::optional<double> average;
  // Zero is the status for success. On failure cpu.clock is still listed, without a number, but no
  // cpu.N.clock name appears.
  if (CallNtPowerInformation(ProcessorInformation, nullptr, 0, processors.data(), bytes) == 0) {
    double sum = 0;
    for (std::size_t core = 0; core < processors.size(); ++core) {
      const double megahertz = processors[core].currentMhz;
      values["cpu." + std::to_string(core) + ".clock"] = Number(megahertz, kUnitMegahertz);
      sum += megahertz;
    }
    average = sum / static_cast<double>(processors.size());
  }
  values["cpu.clock"] = Number(average, kUnitMegahertz);
}

void AddMemory(Values& values) {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is filled in beforehand.
  status.dwLength = sizeof status;
  std::optional<double> total, available, used, percent;
  if (GlobalMemoryStatusEx(&status) && status.ullTotalPhys > 0) {
    total = static_cast<double>(status.ullTotalPhys);
    // Capped at the total so that the used figure cannot fall below zero.
    available = static_cast<double>(std::min(status.ullAvailPhys, status.ullTotalPhys));
    used = *total - *available;
    percent = kPercent * *used / *total;
  }
  values["mem.total"] = Number(total, kUnitBytes);
  values["mem.available"] = Number(available, kUnitBytes);
  values["mem.used"] = Number(used, kUnitBytes);
  values["mem.percent"] = Number(percent, kUnitPercent);
  for (const char* name : {"swap.total", "swap.used"})
    values[name] = Number(std::nullopt, kUnitBytes);
  values["swap.percent"] = Number(std::nullopt, kUnitPercent);
  for (const char* name : {"load.1", "load.5", "load.15"}) {
    values[name] = Number(std::nullopt, kUnitText);
  }
}

// Fixed drives only: a removable or network drive could keep the call waiting for a medium
// or a server.
void AddDrives(Values& values) {
  // The first call only asks for the size needed; the extra element keeps the buffer from being
  // empty even if that call returns 0.
  std::vector<wchar_t> roots(GetLogicalDriveStringsW(0, nullptr) + 1);
  const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
  // A length that does not fit means the list of drives grew between the two calls; no drive is
  // reported then.
  if (length == 0 || length >= roots.size()) return;
  // The list is a run of NUL-ended roots closed by an empty one, such as "C:\", "D:\", "", so each
  // step skips a text and its NUL.
  for (const wchar_t* root = roots.data(); *root != L'\0'; root += wcslen(root) + 1) {
    if (GetDriveTypeW(root) != DRIVE_FIXED) continue;
    // Only the copy used for the name loses its backslash, giving "fs.C:.total"; the disk query
    // below still gets the full root.
    std::wstring letter(root);
    while (!letter.empty() && letter.back() == L'\\') letter.pop_back();
    const std::string prefix = "fs." + Utf8(letter.c_str());
    ULARGE_INTEGER available{}, total{}, free{};
    std::optional<double> size, used, left, percent;
    if (GetDiskFreeSpaceExW(root, &available, &total, &free) && total.QuadPart > 0) {
      size = static_cast<double>(total.QuadPart);
      // `free` counts all free bytes, while `available` is what this user may still take, which a
      // quota can make smaller.
      used = static_cast<double>(total.QuadPart - std::min(free.QuadPart, total.QuadPart));
      left = static_cast<double>(available.QuadPart);
      // The share is of what the user can reach, not of the drive's size: with total 100, free 30
      // and available 20, used is 70 and the percentage 70 / 90, about 77.8. A zero sum leaves it
      // without a number.
      if (*used + *left > 0) percent = kPercent * *used / (*used + *left);
    }
    values[prefix + ".total"] = Number(size, kUnitBytes);
    values[prefix + ".used"] = Number(used, kUnitBytes);
    values[prefix + ".free"] = Number(left, kUnitBytes);
    values[prefix + ".percent"] = Number(percent, kUnitPercent);
  }
}

// The first call fails by design and reports the length with the closing NUL; the second sets
// `length` to the characters without it, so the NUL does not end up in the result.
std::optional<std::string> HostName() {
  DWORD length = 0;
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &length);
  if (length == 0) return std::nullopt;
  std::vector<wchar_t> name(length);
  if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &length)) return std::nullopt;
  if (length == 0) return std::nullopt;
  return Utf8(name.data(), static_cast<int>(length));
}

}  // namespace

// Converts in two passes, one to learn the size in bytes and one to write them, as one wide
// character can need several bytes. With an explicit length no NUL is expected or added. Empty
// input and a failed conversion both give an empty string.
std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), bytes, nullptr, nullptr);
  return result;
}

// Needs a text that is not null and ends in a NUL, since its length is measured here.
std::string Utf8(const wchar_t* text) {
  return Utf8(text, static_cast<int>(wcslen(text)));
}

std::optional<CpuTimes> MachineTimes() {
  const auto ticks = [](const FILETIME& time) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  FILETIME idle{}, kernel{}, user{};
  if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
  return FromIdleKernelUser(ticks(idle), ticks(kernel), ticks(user));
}

// What has to survive from one sample to the next: the earlier processor times that loads are
// measured against, the sources that keep state of their own, and the sensor program's last
// reading with the time it was taken.
struct SystemValues::State {
  QuerySystemInformation query = nullptr;
  std::optional<CpuTimes> cpu;
  std::vector<CpuTimes> cores;
  CounterRates network;
  Nvml nvml;
  Wlan wlan;
  ProcessRanking processes;
  std::vector<std::string> notes;
  // Notes already queued once. TakeNotes does not clear this set, so the same sentence is not
  // queued again after it has been handed out.
  std::set<std::string> said;
  std::string lhmUrl = LhmUrlFromEnvironment();
  SensorProgramReading sensors;
  std::optional<std::chrono::steady_clock::time_point> sensorsAt;
  // Starts at the clock's epoch, so the first sample need not wait out a pause.
  std::chrono::steady_clock::time_point nextLhmQuestion{};
};

SystemValues::SystemValues(std::filesystem::path) : state_(std::make_unique<State>()) {
  // ntdll is loaded in every Windows process and GetModuleHandleW takes no reference, so there is
  // nothing to free. If the function is not found, `query` stays null and the per-processor
  // percentages are left out.
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    state_->query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  }
}

// Defined here because deleting the state needs the complete State type, which the header only
// declares.
SystemValues::~SystemValues() = default;

// Hands the source table to SampleSources, which calls each reached source once, in table order,
// even if several of its patterns match. A source may fill in more names than were asked for. The
// table's functions must stay free of captures, as Source holds plain function pointers; whatever
// they keep goes through State.
Values SystemValues::Sample(std::chrono::steady_clock::time_point now,
                            const ValueRequest& request) {
  using Clock = std::chrono::steady_clock;
  // The sensor program is asked once a sample, by the sensors and the cards alike.
  static constexpr auto Sensors = [](State& state,
                                     Clock::time_point now) -> const SensorProgramReading& {
    // An empty `sensorsAt` differs from every time, so the first use always reads. Later uses with
    // the same `now` get the stored reading.
    if (state.sensorsAt != now) {
      // Asking WMI and the web server costs milliseconds: while neither answers, they are asked
      // again only after a pause. HWiNFO's mapping costs nothing to look for.
      const bool askLhm = now >= state.nextLhmQuestion;
      state.sensors = ReadSensorProgram(state.lhmUrl, askLhm);
      // The pause counts from the last question actually asked, not from every sample: with no
      // program found at 5 s, samples before 15 s leave the deadline alone and the first one from
      // then on asks again.
      if (askLhm && state.sensors.program.empty()) state.nextLhmQuestion = now + kLhmPause;
      state.sensorsAt = now;
    }
    return state.sensors;
  };
  // Each source with the names it gives; a sample reads the sources its request reaches.
  static const Source<State> kSources[] = {
      {{"cpu.percent", "cpu.*.percent"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         AddCpu(state.cpu, state.cores, state.query, values);
       }},
      {{"cpu.clock", "cpu.*.clock"},
       [](State&, const ValueRequest&, Clock::time_point, Values& values) { AddClocks(values); }},
      {{"load.*", "mem.*", "swap.*"},
       [](State&, const ValueRequest&, Clock::time_point, Values& values) { AddMemory(values); }},
      {{"uptime", "host.name"},
       [](State&, const ValueRequest&, Clock::time_point, Values& values) {
         values["uptime"] =
             Number(static_cast<double>(GetTickCount64()) / kMillisecondsPerSecond, kUnitSeconds);
         values["host.name"] = Text(HostName());
       }},
      {{"fs.**"},
       [](State&, const ValueRequest&, Clock::time_point, Values& values) { AddDrives(values); }},
      {{"net.**"},
       [](State& state, const ValueRequest&, Clock::time_point now, Values& values) {
         state.network.Begin(now);
         AddNetwork(state.network, values);
         state.network.End();
       }},
      {{"wifi.**"},
       [](State& state, const ValueRequest&, Clock::time_point, Values& values) {
         state.wlan.Add(values);
       }},
      {{"temp.**", "fan.**", "sensor.**"},
       [](State& state, const ValueRequest&, Clock::time_point now, Values& values) {
         const SensorProgramReading& sensors = Sensors(state, now);
         // Values are copied, not moved, because the cards' source may use the same stored reading
         // later in this sample.
         for (const auto& [name, value] : sensors.values) values.insert_or_assign(name, value);
         // insert reports true only for a sentence not seen before, which is what queues each note
         // just once.
         if (!sensors.note.empty() && state.said.insert(sensors.note).second) {
           state.notes.push_back(sensors.note);
         }
       }},
      // NVML's cards, or where it gives none the sensor program's.
      {{"gpu.**", "temp.gpu"},
       [](State& state, const ValueRequest&, Clock::time_point now, Values& values) {
         std::vector<GpuFigures> cards = state.nvml.Read();
         // This copies the cards out of the stored reading, so moving `cards` on below leaves that
         // reading whole. If no sensor source was reached, the program is read here for the first
         // time in the sample.
         if (cards.empty()) cards = Sensors(state, now).cards;
         AddGpuFigures(std::move(cards), values);
       }},
      {{"proc.**"},
       [](State& state, const ValueRequest& request, Clock::time_point, Values& values) {
         AddProcesses(request, state.processes, values);
       }},
  };
  return SampleSources<State>(kSources, *state_, request, now);
}

std::vector<std::string> SystemValues::TakeNotes() {
  // Returns the queued notes and leaves an empty list behind in one step.
  return std::exchange(state_->notes, {});
}

}  // namespace show
