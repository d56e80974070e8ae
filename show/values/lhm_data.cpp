#include "show/values/lhm_data.h"

#include <array>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "show/values/name_part.h"

namespace show {

namespace {

// A tree deeper than this is no sensor tree: its walk stops there.
constexpr int kMostDepth = 32;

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

std::string TextOf(const nlohmann::json& node, const char* key) {
  const auto it = node.find(key);
  if (it == node.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// The text after the number: "°C" of "47,5 °C".
std::string UnitOf(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return {};
  return std::string(text.substr(space + 1));
}

struct Walk {
  Values& values;
  std::map<std::string, GpuFigures> cards;  // by the hardware's identifier, "/gpu-amd/0"
  std::optional<double> cpu;

  void Card(const std::string& id, const std::string& type, const std::string& text,
            const std::string& value, const std::string& hardware) {
    const std::size_t end = id.find('/', id.find('/', kGpuIds.size()) + 1);
    const std::string card = id.substr(0, end);
    for (const GpuFigure& figure : kGpuFigures) {
      if (figure.type != type || figure.text != text) continue;
      auto [it, fresh] = cards.try_emplace(card, GpuFigures{{}, cards.size(), {}});
      if (fresh) it->second.figures["name"] = Text(hardware);
      std::optional<double> number = LhmNumber(value);
      if (number) *number *= figure.scale;
      it->second.figures[std::string(figure.figure)] = Number(number, std::string(figure.unit));
    }
  }

  void Sensor(const nlohmann::json& node, const std::string& hardware) {
    const std::string type = TextOf(node, "Type");
    const std::string value = TextOf(node, "Value");
    const std::string label = NamePart(TextOf(node, "Text"));
    if (hardware.empty() || label.empty()) return;
    const std::string id = TextOf(node, "SensorId");
    if (id.starts_with(kGpuIds)) Card(id, type, TextOf(node, "Text"), value, hardware);
    for (const Kind& kind : kKinds) {
      if (kind.type != type) continue;
      std::optional<double> number = LhmNumber(value);
      const std::string own = UnitOf(value);
      if (number && kind.type == "Temperature" && own.ends_with("F")) {
        *number = (*number - 32.0) * 5.0 / 9.0;
      }
      std::string unit = kind.unit.empty() ? own : std::string(kind.unit);
      values.try_emplace(std::string(kind.prefix) + hardware + "." + label,
                         Number(number, std::move(unit)));
      const bool cpuChip = id.starts_with("/amdcpu/") || id.starts_with("/intelcpu/");
      for (std::string_view name : kCpuSensors) {
        if (!cpu && cpuChip && number && TextOf(node, "Text") == name) cpu = number;
      }
      return;
    }
  }

  // The hardware is the node two above a sensor: its group ("Temperatures") is between.
  void Node(const nlohmann::json& node, const std::string& parent, const std::string& grandparent,
            int depth) {
    if (!node.is_object() || depth > kMostDepth) return;
    if (node.contains("SensorId")) {
      Sensor(node, grandparent);
      return;
    }
    const auto children = node.find("Children");
    if (children == node.end() || !children->is_array()) return;
    const std::string text = NamePart(TextOf(node, "Text"));
    for (const nlohmann::json& child : *children) Node(child, text, parent, depth + 1);
  }
};

}  // namespace

std::optional<double> LhmNumber(std::string_view text) {
  std::string number;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '-') {
      number += c;
    } else if (c == ',' || c == '.') {
      number += '.';
    } else {
      break;
    }
  }
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (number.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

bool AddLhmSensors(std::string_view body, Values& values, std::vector<GpuFigures>& cards) {
  const nlohmann::json tree = nlohmann::json::parse(body, nullptr, false);
  if (tree.is_discarded() || !tree.is_object() || !tree.contains("Children")) return false;
  Walk walk{values, {}, std::nullopt};
  walk.Node(tree, {}, {}, 0);
  if (walk.cpu) values["temp.cpu"] = Number(walk.cpu, kUnitCelsius);
  for (auto& [id, card] : walk.cards) {
    AddMemoryShare(card.figures);
    cards.push_back(std::move(card));
  }
  return true;
}

std::string LhmUrlFromEnvironment() {
  const char* url = std::getenv("KLAV_LHM_URL");
  if (url == nullptr || *url == '\0') return kLhmDefaultUrl;
  return url;
}

}  // namespace show
