// Linux's sources of figures, each read under the system root and added to one sample.
#pragma once

#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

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

// fs.*: every mounted file system that holds files.
void AddMounts(const std::filesystem::path& root, RemoteMounts& remote,
               std::chrono::steady_clock::time_point now, Values& values);
// temp.* and fan.*: every hwmon chip.
void AddSensors(const std::filesystem::path& root, Values& values);
// gpu.* and battery.*: what the drivers give under /sys/class.
void AddDevices(const std::filesystem::path& root, Values& values);

// `root` joined with an absolute path of the system, such as "/proc/stat".
std::filesystem::path UnderRoot(const std::filesystem::path& root, std::string_view path);

}  // namespace show
