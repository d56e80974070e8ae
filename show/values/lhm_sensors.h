// LibreHardwareMonitor's sensors named alike from either of its roads (its web server's
// data.json, its WMI namespace): temp.*, fan.* and sensor.* by hardware and sensor, temp.cpu,
// and the graphics cards' figures.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "show/values/gpu_figures.h"
#include "show/values/values.h"

namespace show {

struct LhmSensor {
  std::string id;    // "/amdcpu/0/temperature/2"
  std::string type;  // "Temperature"
  std::string text;  // "Core (Tctl/Tdie)"
  std::optional<double> value;
  std::string unit;  // the unit the value was written with, where it was a text ("°C")
};

class LhmNames {
 public:
  explicit LhmNames(Values& values) : values_(values) {}
  // A sensor of the hardware named `hardware`.
  void Add(const LhmSensor& sensor, const std::string& hardware);
  // temp.cpu, and the cards into `cards`.
  void Finish(std::vector<GpuFigures>& cards);

 private:
  void Card(const LhmSensor& sensor, const std::string& hardware);

  Values& values_;
  std::map<std::string, GpuFigures> cards_;  // by the hardware's identifier, "/gpu-amd/0"
  std::optional<double> cpu_;
};

}  // namespace show
