/*
 * Gives sensors their value names through two tables, one for general kinds and one for graphics
 * cards' figures. Add is called for each sensor and writes its value at once, while a card's
 * sensor also goes through Card, which gathers figures by the card's identifier. Finish belongs
 * after the last Add: it writes temp.cpu, completes the cards and hands them to the caller.
 */
#include "show/values/lhm_sensors.h"

#include <array>
#include <string_view>

#include "show/values/name_part.h"

namespace show {

namespace {

// One row for each sensor type that gets a name of its own. A type without a row, such as
// "SmallData", is skipped here and can show up only as a card's figure.
struct Kind {
  std::string_view type;
  std::string_view prefix;
  std::string_view unit;  // empty: the value text's own
};
constexpr std::array<Kind, 9> kKinds = {{
    {"Temperature", "temp.", kUnitCelsius},
    {"Fan", "fan.", kUnitRpm},
    {"Load", "sensor.", kUnitPercent},
    {"Control", "sensor.", kUnitPercent},
    {"Level", "sensor.", kUnitPercent},
    {"Clock", "sensor.", kUnitMegahertz},
    {"Power", "sensor.", kUnitWatts},
    {"Voltage", "sensor.", "V"},
    {"Current", "sensor.", "A"},
}};

// The CPU's own temperature under the names LibreHardwareMonitor gives it, for temp.cpu.
constexpr std::array<std::string_view, 4> kCpuSensors = {"Core (Tctl/Tdie)", "Core (Tdie)",
                                                         "CPU Package", "Core (Tctl)"};

// The figures of a graphics card (SensorId "/gpu-amd/0/...") by the sensor's type and text.
struct GpuFigure {
  std::string_view type;
  std::string_view text;
  std::string_view figure;  // the name after "gpu.N."
  std::string_view unit;
  double scale;  // what the number is multiplied by
};
// SmallData readings are scaled to bytes with this: 512 becomes 536870912.
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
constexpr std::array<GpuFigure, 8> kGpuFigures = {{
    {"Temperature", "GPU Core", "temp", kUnitCelsius, 1.0},
    {"Load", "GPU Core", "percent", kUnitPercent, 1.0},
    {"Clock", "GPU Core", "clock", kUnitMegahertz, 1.0},
    {"Power", "GPU Package", "power", kUnitWatts, 1.0},
    {"Power", "GPU Power", "power", kUnitWatts, 1.0},
    {"Control", "GPU Fan", "fan", kUnitPercent, 1.0},
    {"SmallData", "GPU Memory Used", "mem.used", kUnitBytes, kBytesPerMegabyte},
    {"SmallData", "GPU Memory Total", "mem.total", kUnitBytes, kBytesPerMegabyte},
}};
constexpr std::string_view kGpuIds = "/gpu-";

}  // namespace

void LhmNames::Card(const LhmSensor& sensor, const std::string& hardware) {
  // Cuts the identifier at its third slash, so all sensors of a card share one key:
  // "/gpu-amd/0/temperature/2" gives "/gpu-amd/0". Without a third slash the whole identifier is
  // the key.
  const std::size_t end = sensor.id.find('/', sensor.id.find('/', kGpuIds.size()) + 1);
  const std::string card = sensor.id.substr(0, end);
  for (const GpuFigure& figure : kGpuFigures) {
    if (figure.type != sensor.type || figure.text != sensor.text) continue;
    // A card is created with its first known figure and numbered by the count of cards before it:
    // 0, then 1. The bus stays empty, as no PCI address is at hand, so this number alone orders
    // these cards among themselves.
    auto [it, fresh] = cards_.try_emplace(card, GpuFigures{{}, cards_.size(), {}});
    if (fresh) it->second.figures["name"] = Text(hardware);
    std::optional<double> number = sensor.value;
    if (number) *number *= figure.scale;
    // A later sensor for the same figure replaces the earlier one, as when a card has both "GPU
    // Package" and "GPU Power".
    it->second.figures[std::string(figure.figure)] = Number(number, std::string(figure.unit));
  }
}

void LhmNames::Add(const LhmSensor& sensor, const std::string& hardware) {
  const std::string label = NamePart(sensor.text);
  // Without both parts no full name can be formed; this also keeps such a sensor out of the cards.
  if (hardware.empty() || label.empty()) return;
  if (sensor.id.starts_with(kGpuIds)) Card(sensor, hardware);
  for (const Kind& kind : kKinds) {
    if (kind.type != sensor.type) continue;
    std::optional<double> number = sensor.value;
    // Temperatures are published in Celsius, so a reading written in Fahrenheit is converted
    // first: 104 gives 72 * 5 / 9 = 40.
    if (number && kind.type == "Temperature" && sensor.unit.ends_with("F")) {
      *number = (*number - 32.0) * 5.0 / 9.0;
    }
    std::string unit = kind.unit.empty() ? sensor.unit : std::string(kind.unit);
    // try_emplace keeps the value already there when two sensors end up with the same name, so the
    // first one wins.
    values_.try_emplace(std::string(kind.prefix) + hardware + "." + label,
                        Number(number, std::move(unit)));
    const bool cpuChip = sensor.id.starts_with("/amdcpu/") || sensor.id.starts_with("/intelcpu/");
    for (std::string_view name : kCpuSensors) {
      if (!cpu_ && cpuChip && number && sensor.text == name) cpu_ = number;
    }
    return;
  }
}

void LhmNames::Finish(std::vector<GpuFigures>& cards) {
  if (cpu_) values_["temp.cpu"] = Number(cpu_, kUnitCelsius);
  for (auto& [id, card] : cards_) {
    // The share has to wait until here, because used and total memory come as separate sensors and
    // in no fixed order.
    AddMemoryShare(card.figures);
    cards.push_back(std::move(card));
  }
  cards_.clear();
}

}  // namespace show
