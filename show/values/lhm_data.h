// LibreHardwareMonitor's sensors as its web server's data.json gives them: a tree of nodes with
// Text and Children, sensors among them with SensorId, Type and a Value written as text with
// its unit in the machine's own number format ("47,5 °C" on a German Windows).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "show/values/gpu_figures.h"
#include "show/values/values.h"

namespace show {

// Where the web server is unless KLAV_LHM_URL names another: LibreHardwareMonitor's default.
inline constexpr char kLhmDefaultUrl[] = "http://127.0.0.1:8085/data.json";

// temp.*, fan.* and sensor.* of the tree, named by the hardware and the sensor, and temp.cpu;
// each graphics card's figures into `cards`. False when `body` is no such tree.
bool AddLhmSensors(std::string_view body, Values& values, std::vector<GpuFigures>& cards);

// The leading number of a value text, with a comma or a point as its decimal separator.
std::optional<double> LhmNumber(std::string_view text);

// data.json's body from `url` (http only), at most a few MiB, waited for a fraction of a
// second; nothing when the server does not answer or answers with anything else.
std::optional<std::string> FetchLhmData(const std::string& url);

// KLAV_LHM_URL when it is set and not empty, else the default.
std::string LhmUrlFromEnvironment();

}  // namespace show
