// Temperatures and fans of every hwmon chip, named as the sensors tool names them: the chip's
// name and the sensor's label, or the sensor's own name ("temp1") where the driver gives none.
#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kMilliPerUnit = 1000.0;

struct Chip {
  std::filesystem::path attributes;  // the folder holding name, tempN_input, ...
  std::string sort_key;              // the device behind it, stable from boot to boot
  std::string name;
};

struct SensorKind {
  std::string_view prefix;  // "temp" in "temp1_input"
  std::string_view value_prefix;
  std::string_view unit;
  double scale;  // what the kernel's number is divided by
};

constexpr SensorKind kTemperature{"temp", "temp.", kUnitCelsius, kMilliPerUnit};
constexpr SensorKind kFan{"fan", "fan.", kUnitRpm, 1.0};

// temp.cpu: the first of these the machine has, by chip and label. AMD's Tdie is the die's own
// temperature where Tctl carries a fan-control offset, so it comes first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kCpuSensors = {{
    {"k10temp", "Tdie"},
    {"k10temp", "Tctl"},
    {"coretemp", "Package id 0"},
    {"zenpower", "Tdie"},
    {"cpu_thermal", "temp1"},
    {"acpitz", "temp1"},
}};

std::vector<Chip> FindChips(const std::filesystem::path& root) {
  std::vector<Chip> chips;
  for (const std::filesystem::path& entry : ListFolder(UnderRoot(root, "/sys/class/hwmon"))) {
    // Older drivers keep their attributes in the device's folder rather than the hwmon one.
    for (const std::filesystem::path& folder : {entry, entry / "device"}) {
      const std::optional<std::string> name = ReadAttribute(folder / "name");
      if (!name) continue;
      std::error_code device_error;
      const std::filesystem::path device =
          std::filesystem::canonical(entry / "device", device_error);
      chips.push_back({folder, device_error ? entry.string() : device.string(), NamePart(*name)});
      break;
    }
  }
  // Chips of one name (two disks, two sockets) are told apart by number in the order of their
  // devices: "nvme-0", "nvme-1".
  std::sort(chips.begin(), chips.end(), [](const Chip& a, const Chip& b) {
    return std::tie(a.name, a.sort_key) < std::tie(b.name, b.sort_key);
  });
  for (std::size_t first = 0; first < chips.size();) {
    std::size_t end = first;
    while (end < chips.size() && chips[end].name == chips[first].name) ++end;
    if (end - first > 1) {
      for (std::size_t i = first; i < end; ++i) chips[i].name += "-" + std::to_string(i - first);
    }
    first = end;
  }
  return chips;
}

// The numbers N of the chip's "<prefix>N_input" files, in order.
std::vector<std::uint64_t> SensorNumbers(const std::filesystem::path& folder,
                                         std::string_view prefix) {
  constexpr std::string_view kInput = "_input";
  std::vector<std::uint64_t> numbers;
  for (const std::filesystem::path& entry : ListFolder(folder)) {
    const std::string file = entry.filename().string();
    const std::string_view name(file);
    if (!name.starts_with(prefix) || !name.ends_with(kInput)) continue;
    const std::optional<std::uint64_t> number =
        ParseUnsigned(name.substr(prefix.size(), name.size() - prefix.size() - kInput.size()));
    if (number) numbers.push_back(*number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

void AddChipSensors(const Chip& chip, const SensorKind& kind, Values& values) {
  std::vector<std::string> labels;
  for (std::uint64_t index : SensorNumbers(chip.attributes, kind.prefix)) {
    const std::string sensor = std::string(kind.prefix) + std::to_string(index);
    const std::optional<std::string> label = ReadAttribute(chip.attributes / (sensor + "_label"));
    std::string part = label ? NamePart(*label) : sensor;
    // A label the chip repeats is told apart by the sensor's own name.
    if (std::find(labels.begin(), labels.end(), part) != labels.end()) part += " " + sensor;
    labels.push_back(part);

    const std::optional<std::string> text = ReadAttribute(chip.attributes / (sensor + "_input"));
    const std::optional<std::int64_t> reading = text ? ParseSigned(*text) : std::nullopt;
    std::optional<double> number;
    if (reading) number = static_cast<double>(*reading) / kind.scale;
    values[std::string(kind.value_prefix) + chip.name + "." + part] =
        Number(number, std::string(kind.unit));
  }
}

}  // namespace

void AddSensors(const std::filesystem::path& root, Values& values) {
  for (const Chip& chip : FindChips(root)) {
    AddChipSensors(chip, kTemperature, values);
    AddChipSensors(chip, kFan, values);
  }
  AddCpuTemperature(values);
}

void AddCpuTemperature(Values& values) {
  for (const auto& [chip, label] : kCpuSensors) {
    // The first socket's chip where a machine has two.
    for (const char* number : {"", "-0"}) {
      const auto it = values.find(std::string(kTemperature.value_prefix) + std::string(chip) +
                                  number + "." + std::string(label));
      if (it == values.end() || !std::holds_alternative<double>(it->second.data)) continue;
      values["temp.cpu"] = it->second;
      return;
    }
  }
}

}  // namespace show
