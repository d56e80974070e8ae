// What the drivers of batteries give under /sys/class/power_supply.
#include <algorithm>
#include <vector>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kPercent = 100.0;

// A count the driver gives, never below zero.
std::optional<double> Counted(const std::filesystem::path& file) {
  const std::optional<std::string> text = ReadAttribute(file);
  const std::optional<std::uint64_t> number = text ? ParseUnsigned(*text) : std::nullopt;
  if (!number) return std::nullopt;
  return static_cast<double>(*number);
}

// The charge in percent: the driver's own figure, or the energy or charge left of the full.
std::optional<double> BatteryPercent(const std::filesystem::path& supply) {
  if (const std::optional<std::string> capacity = ReadAttribute(supply / "capacity")) {
    if (const std::optional<std::int64_t> percent = ParseSigned(*capacity)) {
      return static_cast<double>(std::clamp<std::int64_t>(*percent, 0, 100));
    }
  }
  for (std::string_view kind : {"energy", "charge"}) {
    const std::optional<double> left = Counted(supply / (std::string(kind) + "_now"));
    const std::optional<double> whole = Counted(supply / (std::string(kind) + "_full"));
    if (left && whole && *whole > 0) return std::min(kPercent, kPercent * *left / *whole);
  }
  return std::nullopt;
}

}  // namespace

void AddBatteries(const std::filesystem::path& root, Values& values) {
  for (const std::filesystem::path& entry :
       ListFolder(UnderRoot(root, "/sys/class/power_supply"))) {
    if (ReadAttribute(entry / "type") != "Battery") continue;
    const std::string prefix = "battery." + NamePart(entry.filename().string());
    values[prefix + ".percent"] = Number(BatteryPercent(entry), kUnitPercent);
    values[prefix + ".status"] = Text(ReadAttribute(entry / "status"));
  }
}

}  // namespace show
