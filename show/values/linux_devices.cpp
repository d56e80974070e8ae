// What the drivers of graphics cards and batteries give under /sys/class.
#include <algorithm>
#include <vector>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kPercent = 100.0;
constexpr double kMilliPerUnit = 1000.0;

// An attribute the driver offers, as a number: nothing where it offers it but gives no
// reading, no entry where it does not offer it at all.
std::optional<std::optional<double>> Offered(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  const std::optional<std::string> text = ReadAttribute(file);
  if (!text) return std::optional<double>{};
  const std::optional<std::int64_t> number = ParseSigned(*text);
  if (!number) return std::optional<double>{};
  return std::optional<double>{static_cast<double>(*number)};
}

// The first temperature of a card's hwmon chip: the edge sensor, on the cards that have one.
std::optional<std::optional<double>> CardTemperature(const std::filesystem::path& device) {
  for (const std::filesystem::path& chip : ListFolder(device / "hwmon")) {
    std::optional<std::optional<double>> millis = Offered(chip / "temp1_input");
    if (!millis) continue;
    if (*millis) **millis /= kMilliPerUnit;
    return millis;
  }
  return std::nullopt;
}

void AddGpu(const std::filesystem::path& device, const std::string& prefix, Values& values) {
  const auto busy = Offered(device / "gpu_busy_percent");
  if (busy) values[prefix + ".percent"] = Number(*busy, kUnitPercent);
  const auto used = Offered(device / "mem_info_vram_used");
  const auto total = Offered(device / "mem_info_vram_total");
  if (used) values[prefix + ".mem.used"] = Number(*used, kUnitBytes);
  if (total) values[prefix + ".mem.total"] = Number(*total, kUnitBytes);
  if (used && total) {
    std::optional<double> percent;
    if (*used && *total && **total > 0) percent = kPercent * **used / **total;
    values[prefix + ".mem.percent"] = Number(percent, kUnitPercent);
  }
  const auto temperature = CardTemperature(device);
  if (temperature) values[prefix + ".temp"] = Number(*temperature, kUnitCelsius);
}

void AddGpus(const std::filesystem::path& root, Values& values) {
  constexpr std::string_view kCard = "card";
  for (const std::filesystem::path& entry : ListFolder(UnderRoot(root, "/sys/class/drm"))) {
    // "card0" is a card; "card0-DP-1" is one of its connectors.
    const std::string name = entry.filename().string();
    if (!std::string_view(name).starts_with(kCard)) continue;
    const std::optional<std::uint64_t> number =
        ParseUnsigned(std::string_view(name).substr(kCard.size()));
    if (!number) continue;
    AddGpu(entry / "device", "gpu." + std::to_string(*number), values);
  }
}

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

void AddBatteries(const std::filesystem::path& root, Values& values) {
  for (const std::filesystem::path& entry :
       ListFolder(UnderRoot(root, "/sys/class/power_supply"))) {
    if (ReadAttribute(entry / "type") != "Battery") continue;
    const std::string prefix = "battery." + NamePart(entry.filename().string());
    values[prefix + ".percent"] = Number(BatteryPercent(entry), kUnitPercent);
    values[prefix + ".status"] = Text(ReadAttribute(entry / "status"));
  }
}

}  // namespace

void AddDevices(const std::filesystem::path& root, Values& values) {
  AddGpus(root, values);
  AddBatteries(root, values);
}

}  // namespace show
