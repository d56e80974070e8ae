// Windows's sources of figures beyond the processors, memory and drives, each added to one
// sample.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "show/values/counters.h"
#include "show/values/gpu_figures.h"
#include "show/values/process_ranking.h"
#include "show/values/values.h"

namespace show {

// UTF-16 of the system as UTF-8.
std::string Utf8(const wchar_t* text, int length);
std::string Utf8(const wchar_t* text);

// All processors' times together since boot, in 100 ns ticks, as GetSystemTimes gives them.
std::optional<CpuTimes> MachineTimes();

// net.*: each interface's rates, totals, state and addresses; net.all.* of the hardware ones.
void AddNetwork(CounterRates& rates, Values& values);

// temp.*, fan.* and sensor.* from HWiNFO's shared memory, and temp.cpu; each graphics card's
// figures into `cards`. False when HWiNFO does not share its readings. A mapping that holds
// less than its header says is not read and gives `note`.
bool AddHwinfoSensors(Values& values, std::string& note, std::vector<GpuFigures>& cards);

// wifi.*: the connected wireless interfaces, by their names in the network settings. The WLAN
// API is opened at the first sample that asks; a machine without it has no wifi names.
class Wlan {
 public:
  Wlan();
  ~Wlan();
  Wlan(const Wlan&) = delete;
  Wlan& operator=(const Wlan&) = delete;
  void Add(Values& values);

 private:
  struct Api;
  std::unique_ptr<Api> api_;
  bool tried_ = false;
};

// temp.*, fan.* and sensor.* from LibreHardwareMonitor's WMI namespace, and temp.cpu; each
// graphics card's figures into `cards`. False when the namespace is not there.
bool AddLhmWmiSensors(Values& values, std::vector<GpuFigures>& cards);

// What the running sensor program gave in one sample.
struct SensorProgramReading {
  std::string program;  // empty when none answered
  Values values;        // temp.*, fan.*, sensor.*, temp.cpu
  std::vector<GpuFigures> cards;
  std::string note;  // a sentence about data that was refused
};
// HWiNFO's readings, else, when `askLhm`, LibreHardwareMonitor's through WMI or its web server
// at `lhmUrl`.
SensorProgramReading ReadSensorProgram(const std::string& lhmUrl, bool askLhm = true);

// proc.count, and proc.cpu.N.* and proc.mem.N.* for as many N as the request asks for.
void AddProcesses(const ValueRequest& request, ProcessRanking& ranking, Values& values);

}  // namespace show
