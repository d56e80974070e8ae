// Linux's sources of figures, each read under the system root and added to one sample.
#pragma once

#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "show/values/counters.h"
#include "show/values/gpu_figures.h"
#include "show/values/process_ranking.h"
#include "show/values/values.h"

namespace show {

// The processors' times of the previous sample: "cpu" overall and "cpu0" onwards.
using CpuReadings = std::map<std::string, CpuTimes>;

// The processors' times of /proc/stat now.
CpuReadings ReadCpuTimes(const std::filesystem::path& root);
// cpu.*: the load since the previous sample, from /proc/stat.
void AddCpu(const std::filesystem::path& root, CpuReadings& previous, Values& values);
// load.*: the load averages of /proc/loadavg.
void AddLoad(const std::filesystem::path& root, Values& values);
// mem.* and swap.*, from /proc/meminfo.
void AddMemory(const std::filesystem::path& root, Values& values);
// uptime, from /proc/uptime.
void AddUptime(const std::filesystem::path& root, Values& values);
// host.name.
void AddHostName(const std::filesystem::path& root, Values& values);
// cpu.clock and cpu.N.clock.
void AddClocks(const std::filesystem::path& root, Values& values);
// net.*: every interface's rates and totals, its state and addresses when `request` names them;
// net.all.* of the physical ones.
void AddNetwork(const std::filesystem::path& root, const ValueRequest& request, CounterRates& rates,
                Values& values);
// wifi.*: the wireless interfaces' signal.
void AddWifi(const std::filesystem::path& root, Values& values);
// disk.*: byte rates from /proc/diskstats.
void AddDisks(const std::filesystem::path& root, CounterRates& rates, Values& values);
// The space figures of file systems on other machines, asked on a thread of their own each, so
// that a server that does not answer never keeps a sample waiting.
class RemoteMounts {
 public:
  RemoteMounts();
  ~RemoteMounts();
  RemoteMounts(const RemoteMounts&) = delete;
  RemoteMounts& operator=(const RemoteMounts&) = delete;

  // The latest answer for the mount point, and a new question when none is waiting; nothing
  // before the first answer, after a failed one, and while a question has waited too long.
  std::optional<struct statvfs> Latest(const std::filesystem::path& point,
                                       std::chrono::steady_clock::time_point now);
  // Forgets the mount points this sample did not ask about.
  void Forget();

 private:
  static constexpr std::chrono::seconds kGiveUpAfter{5};
  struct Question;
  std::map<std::string, std::shared_ptr<Question>> questions_;
  std::set<std::string> seen_;
};

// fs.*: every mounted file system that holds files and that `request` names.
void AddMounts(const std::filesystem::path& root, const ValueRequest& request, RemoteMounts& remote,
               std::chrono::steady_clock::time_point now, Values& values);
// temp.* and fan.*: every hwmon chip, and temp.cpu.
void AddSensors(const std::filesystem::path& root, Values& values);
// temp.cpu from the temperatures already in `values`, where one of the CPU's chips gave one.
void AddCpuTemperature(Values& values);
// battery.*: what the drivers give under /sys/class/power_supply.
void AddBatteries(const std::filesystem::path& root, Values& values);

// The busy share of cards that say how long they slept, against the previous sample.
class GpuIdle {
 public:
  // 0 to 100, nothing for a card's first sample or a counter that went back.
  std::optional<double> Busy(const std::string& card, std::optional<double> sleptMs,
                             std::chrono::steady_clock::time_point now);

 private:
  struct Reading {
    double sleptMs;
    std::chrono::steady_clock::time_point at;
  };
  std::map<std::string, Reading> previous_;
};
// The figures of the cards under /sys/class/drm, NVIDIA's left to NVML.
std::vector<GpuFigures> ReadCardFigures(const std::filesystem::path& root, GpuIdle& idle,
                                        std::chrono::steady_clock::time_point now);

// proc.count, and proc.cpu.N.* and proc.mem.N.* for as many N as the request asks for.
void AddProcesses(const std::filesystem::path& root, const ValueRequest& request,
                  ProcessRanking& ranking, Values& values);

// `root` joined with an absolute path of the system, such as "/proc/stat".
std::filesystem::path UnderRoot(const std::filesystem::path& root, std::string_view path);

}  // namespace show
