// Linux's sources of figures, each read under the system root and added to one sample.
#pragma once

#include <filesystem>
#include <map>

#include "show/values/counters.h"
#include "show/values/values.h"

namespace show {

// The processors' times of the previous sample: "cpu" overall and "cpu0" onwards.
using CpuReadings = std::map<std::string, CpuTimes>;

// cpu.*: the load since the previous sample, from /proc/stat.
void AddCpu(const std::filesystem::path& root, CpuReadings& previous, Values& values);
// load.*, mem.*, swap.*, uptime and host.name.
void AddSystem(const std::filesystem::path& root, Values& values);
// net.* and disk.*: byte rates from /proc/net/dev and /proc/diskstats.
void AddTraffic(const std::filesystem::path& root, CounterRates& rates, Values& values);
// fs.*: every mounted file system that holds files.
void AddMounts(const std::filesystem::path& root, Values& values);
// temp.* and fan.*: every hwmon chip.
void AddSensors(const std::filesystem::path& root, Values& values);
// gpu.* and battery.*: what the drivers give under /sys/class.
void AddDevices(const std::filesystem::path& root, Values& values);

// `root` joined with an absolute path of the system, such as "/proc/stat".
std::filesystem::path UnderRoot(const std::filesystem::path& root, std::string_view path);

}  // namespace show
