// The processors' clocks: cpufreq's current frequency of each core, or /proc/cpuinfo's where
// the kernel has no cpufreq driver (virtual machines, some ARM boards).
#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kKilohertzPerMegahertz = 1000.0;

// The clock of each core by its number, in MHz.
std::map<std::uint64_t, double> CpufreqClocks(const std::filesystem::path& root) {
  constexpr std::string_view kCpu = "cpu";
  std::map<std::uint64_t, double> clocks;
  for (const std::filesystem::path& entry :
       ListFolder(UnderRoot(root, "/sys/devices/system/cpu"))) {
    const std::string name = entry.filename().string();
    if (!name.starts_with(kCpu)) continue;
    const std::optional<std::uint64_t> core =
        ParseUnsigned(std::string_view(name).substr(kCpu.size()));
    if (!core) continue;
    const std::optional<std::string> text = ReadAttribute(entry / "cpufreq" / "scaling_cur_freq");
    const std::optional<std::uint64_t> kilohertz = text ? ParseUnsigned(*text) : std::nullopt;
    if (kilohertz) clocks[*core] = static_cast<double>(*kilohertz) / kKilohertzPerMegahertz;
  }
  return clocks;
}

// "processor : N" starts a core's block; its "cpu MHz : F" line gives the clock.
std::map<std::uint64_t, double> CpuinfoClocks(const std::filesystem::path& root) {
  std::map<std::uint64_t, double> clocks;
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/cpuinfo"), kTableLimit);
  if (!file) return clocks;
  std::optional<std::uint64_t> core;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "processor") core = ParseUnsigned(value);
    if (key != "cpu MHz" || !core) continue;
    if (const std::optional<double> megahertz = ParseDouble(value)) clocks[*core] = *megahertz;
  }
  return clocks;
}

}  // namespace

void AddClocks(const std::filesystem::path& root, Values& values) {
  std::map<std::uint64_t, double> clocks = CpufreqClocks(root);
  if (clocks.empty()) clocks = CpuinfoClocks(root);
  double sum = 0;
  for (const auto& [core, megahertz] : clocks) {
    values["cpu." + std::to_string(core) + ".clock"] = Number(megahertz, kUnitMegahertz);
    sum += megahertz;
  }
  values["cpu.clock"] = Number(
      clocks.empty() ? std::nullopt : std::optional(sum / static_cast<double>(clocks.size())),
      kUnitMegahertz);
}

}  // namespace show
