// The figures of /proc that need no counters of their own: processors, memory, load, uptime.
#include <array>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kPercent = 100.0;
constexpr double kBytesPerKiB = 1024.0;
// /proc/stat's processor columns: user nice system idle iowait irq softirq steal; the guest
// columns after them are already counted in user and nice.
constexpr std::size_t kFirstTimeColumn = 1;
constexpr std::size_t kTimeColumns = 8;
constexpr std::size_t kIdleColumn = 3;
constexpr std::size_t kIowaitColumn = 4;
// Kernels before 2.6 give only user, nice, system and idle.
constexpr std::size_t kOldestTimeColumns = 4;

// One "cpu" or "cpuN" line of /proc/stat.
std::optional<CpuTimes> ParseCpuLine(const std::vector<std::string_view>& words) {
  if (words.size() < kFirstTimeColumn + kOldestTimeColumns) return std::nullopt;
  CpuTimes times;
  const std::size_t columns = std::min(words.size() - kFirstTimeColumn, kTimeColumns);
  for (std::size_t column = 0; column < columns; ++column) {
    const std::optional<std::uint64_t> ticks = ParseUnsigned(words[kFirstTimeColumn + column]);
    if (!ticks) return std::nullopt;
    times.total += *ticks;
    if (column != kIdleColumn && column != kIowaitColumn) times.busy += *ticks;
  }
  return times;
}

// The number N of a "cpuN" name, or nothing for any other word.
std::optional<std::uint64_t> CoreNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "cpu";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  return ParseUnsigned(name.substr(kPrefix.size()));
}

std::string CoreName(std::uint64_t core) {
  return "cpu." + std::to_string(core) + ".percent";
}

std::optional<std::string_view> FirstLine(const std::optional<FileText>& file) {
  if (!file) return std::nullopt;
  const std::vector<std::string_view> lines = Lines(file->text, file->whole);
  if (lines.empty()) return std::nullopt;
  return lines.front();
}

}  // namespace

CpuReadings ReadCpuTimes(const std::filesystem::path& root) {
  const std::optional<FileText> file = ReadBoundedFile(UnderRoot(root, "/proc/stat"), kTableLimit);
  CpuReadings current;
  if (!file) return current;
  // The processor lines come first, so a table cut off at the limit still holds them.
  for (std::string_view line : Lines(file->text, file->whole)) {
    // The interrupt lines after them hold thousands of numbers: not worth splitting.
    if (!line.starts_with("cpu")) continue;
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    if (words[0] != "cpu" && !CoreNumber(words[0])) continue;
    const std::optional<CpuTimes> times = ParseCpuLine(words);
    if (times) current.emplace(words[0], *times);
  }
  return current;
}

void AddCpu(const std::filesystem::path& root, CpuReadings& previous, Values& values) {
  CpuReadings current = ReadCpuTimes(root);
  values["cpu.percent"] = Number(std::nullopt, kUnitPercent);
  for (const auto& [name, times] : current) {
    const auto before = previous.find(name);
    const std::optional<double> percent =
        before == previous.end() ? std::nullopt : BusyPercent(before->second, times);
    const std::optional<std::uint64_t> core = CoreNumber(name);
    values[core ? CoreName(*core) : "cpu.percent"] = Number(percent, kUnitPercent);
  }
  previous = std::move(current);
}

void AddLoad(const std::filesystem::path& root, Values& values) {
  static constexpr std::array<const char*, 3> kNames = {"load.1", "load.5", "load.15"};
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/loadavg"), kAttributeLimit);
  const std::optional<std::string_view> line = FirstLine(file);
  const std::vector<std::string_view> words = line ? Words(*line) : std::vector<std::string_view>{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    values[kNames[i]] = Number(i < words.size() ? ParseDouble(words[i]) : std::nullopt, kUnitText);
  }
}

// /proc/meminfo's fields in bytes; a field given in another unit than kB counts as missing.
std::map<std::string, double, std::less<>> ReadMeminfo(const std::filesystem::path& root) {
  std::map<std::string, double, std::less<>> fields;
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/meminfo"), kTableLimit);
  if (!file) return fields;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() != 3 || !words[0].ends_with(':') || words[2] != "kB") continue;
    const std::optional<std::uint64_t> kib = ParseUnsigned(words[1]);
    if (!kib) continue;
    fields.emplace(words[0].substr(0, words[0].size() - 1),
                   static_cast<double>(*kib) * kBytesPerKiB);
  }
  return fields;
}

std::optional<double> Field(const std::map<std::string, double, std::less<>>& fields,
                            std::string_view name) {
  const auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  return it->second;
}

// used, total and their share, for the memory and the swap; nothing where a part is missing.
void AddUsage(Values& values, const std::string& prefix, std::optional<double> total,
              std::optional<double> left, const char* left_name) {
  std::optional<double> used;
  if (total && left && *left <= *total) used = *total - *left;
  std::optional<double> percent;
  if (used && *total > 0) percent = kPercent * *used / *total;
  values[prefix + ".total"] = Number(total, kUnitBytes);
  values[prefix + ".used"] = Number(used, kUnitBytes);
  values[prefix + ".percent"] = Number(percent, kUnitPercent);
  if (left_name != nullptr) values[prefix + left_name] = Number(left, kUnitBytes);
}

void AddMemory(const std::filesystem::path& root, Values& values) {
  const auto fields = ReadMeminfo(root);
  // Used memory is what cannot be had back: the kernel's estimate of available memory counts
  // the caches it can drop.
  AddUsage(values, "mem", Field(fields, "MemTotal"), Field(fields, "MemAvailable"), ".available");
  AddUsage(values, "swap", Field(fields, "SwapTotal"), Field(fields, "SwapFree"), nullptr);
}

void AddUptime(const std::filesystem::path& root, Values& values) {
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/uptime"), kAttributeLimit);
  const std::optional<std::string_view> line = FirstLine(file);
  std::optional<double> seconds;
  if (line) {
    const std::vector<std::string_view> words = Words(*line);
    if (!words.empty()) seconds = ParseDouble(words[0]);
  }
  if (seconds && *seconds < 0) seconds.reset();
  values["uptime"] = Number(seconds, kUnitSeconds);
}

void AddHostName(const std::filesystem::path& root, Values& values) {
  values["host.name"] = Text(ReadAttribute(UnderRoot(root, "/proc/sys/kernel/hostname")));
}

}  // namespace show
