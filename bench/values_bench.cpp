// The cost of one sample of the system values, as klavctl show takes one a frame: this
// machine's, everything; and a busy machine's fixture tree (300 processes, 16 cores, a disk,
// interfaces, sensors), everything, the built-in dashboard's names, and the processes alone.
// With NVML's stand-in, two cards of it join the busy machine:
//   LD_LIBRARY_PATH=build/linux/tests/values/nvml KLAV_NVML_STANDIN=cards
//   build/linux/klav_values_bench
#include <benchmark/benchmark.h>

#include <string>

#include "show/values/values.h"
#include "tests/values/system_tree.h"

namespace {

constexpr int kCores = 16;
constexpr int kProcesses = 300;
// The system names of the built-in dashboard with its GPU row.
const std::vector<std::string> kDashboardNames = {
    "cpu.percent",    "temp.cpu",   "mem.used",      "mem.total",   "mem.percent",
    "fs./.used",      "fs.C:.used", "fs./.total",    "fs.C:.total", "fs./.percent",
    "fs.C:.percent",  "net.all.rx", "net.all.tx",    "host.name",   "uptime",
    "load.1",         "load.5",     "gpu.0.percent", "gpu.0.temp",  "gpu.0.mem.used",
    "gpu.0.mem.total"};

// A machine of 16 cores and 300 processes whose counters move at every sample.
class BusyMachine {
 public:
  BusyMachine() {
    for (int core = 0; core < kCores; ++core) {
      tree_.Write(
          "/sys/devices/system/cpu/cpu" + std::to_string(core) + "/cpufreq/scaling_cur_freq",
          "3400000\n");
    }
    tree_.Write("/proc/meminfo",
                "MemTotal: 32000000 kB\nMemAvailable: 12000000 kB\n"
                "SwapTotal: 0 kB\nSwapFree: 0 kB\n");
    tree_.Write("/proc/loadavg", "2.50 2.10 1.90 3/900 12345\n");
    tree_.Write("/proc/uptime", "12345.67 98765.43\n");
    tree_.Write("/proc/sys/kernel/hostname", "busy\n");
    tree_.Write("/proc/self/mounts", "/dev/sda1 / ext4 rw 0 0\n");
    tree_.MakeFolder("/sys/block/sda");
    tree_.Write("/sys/class/hwmon/hwmon0/name", "k10temp\n");
    tree_.Write("/sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
    tree_.Write("/sys/class/hwmon/hwmon0/temp1_input", "55000\n");
    for (const char* interface : {"eth0", "wlan0"}) {
      tree_.MakeFolder(std::string("/sys/class/net/") + interface + "/device");
      tree_.Write(std::string("/sys/class/net/") + interface + "/operstate", "up\n");
    }
    Move();
  }

  // One second of work: every counter a little further.
  void Move() {
    ++tick_;
    std::string stat = "cpu  " + std::to_string(tick_ * 800) + " 0 0 " +
                       std::to_string(tick_ * 800) + " 0 0 0 0 0 0\n";
    for (int core = 0; core < kCores; ++core) {
      stat += "cpu" + std::to_string(core) + " " + std::to_string(tick_ * 50) + " 0 0 " +
              std::to_string(tick_ * 50) + " 0 0 0 0 0 0\n";
    }
    tree_.Write("/proc/stat", stat + "intr 1 2 3\nctxt 4\n");
    const std::string bytes = std::to_string(tick_ * 100000);
    tree_.Write("/proc/net/dev",
                "Inter-| Receive | Transmit\n face |bytes |bytes\n"
                "lo: " +
                    bytes + " 1 0 0 0 0 0 0 " + bytes +
                    " 1 0 0 0 0 0 0\n"
                    "eth0: " +
                    bytes + " 1 0 0 0 0 0 0 " + bytes +
                    " 1 0 0 0 0 0 0\n"
                    "wlan0: " +
                    bytes + " 1 0 0 0 0 0 0 " + bytes + " 1 0 0 0 0 0 0\n");
    tree_.Write("/proc/diskstats",
                "8 0 sda 100 0 " + bytes + " 30 50 0 " + bytes + " 40 0 70 70 0 0 0 0\n");
    for (int pid = 1; pid <= kProcesses; ++pid) {
      const std::string folder = "/proc/" + std::to_string(pid);
      tree_.Write(folder + "/stat", std::to_string(pid) + " (worker" + std::to_string(pid) +
                                        ") S 1 1 1 0 -1 0 0 0 0 0 " +
                                        std::to_string(tick_ * (pid % 7)) + " 0 0 0 20 0 1 0 " +
                                        std::to_string(pid) + " 1000 100\n");
      tree_.Write(folder + "/statm", "5000 " + std::to_string(pid * 10) + " 300 10 0 400 0\n");
    }
  }

  const std::filesystem::path& Root() const { return tree_.Root(); }

 private:
  fixture::SystemTree tree_;
  std::uint64_t tick_ = 0;
};

void Measure(benchmark::State& state, show::SystemValues& system,
             const show::ValueRequest& request) {
  system.Sample(std::chrono::steady_clock::now(), request);
  std::size_t names = 0;
  for (auto _ : state) {
    show::Values values = system.Sample(std::chrono::steady_clock::now(), request);
    names = values.size();
    benchmark::DoNotOptimize(values);
  }
  state.counters["names"] = static_cast<double>(names);
}

void BM_ThisMachineEverything(benchmark::State& state) {
  show::SystemValues system(show::SystemRootFromEnvironment());
  Measure(state, system, show::ValueRequest::Everything());
}
BENCHMARK(BM_ThisMachineEverything)->Unit(benchmark::kMicrosecond);

// The files stay as they are while the sample is timed: writing them is not the sample's cost.
void BusyMachineSample(benchmark::State& state, const show::ValueRequest& request) {
  BusyMachine machine;
  show::SystemValues system(machine.Root());
  system.Sample(std::chrono::steady_clock::now(), request);
  machine.Move();
  Measure(state, system, request);
}

void BM_BusyMachineEverything(benchmark::State& state) {
  BusyMachineSample(state, show::ValueRequest::Everything());
}
BENCHMARK(BM_BusyMachineEverything)->Unit(benchmark::kMicrosecond);

void BM_BusyMachineDashboard(benchmark::State& state) {
  BusyMachineSample(state, show::ValueRequest::Only(kDashboardNames));
}
BENCHMARK(BM_BusyMachineDashboard)->Unit(benchmark::kMicrosecond);

void BM_BusyMachineTopFive(benchmark::State& state) {
  BusyMachineSample(state, show::ValueRequest::Only(
                               {"proc.cpu.*.name", "proc.cpu.5.percent", "proc.mem.5.name"}));
}
BENCHMARK(BM_BusyMachineTopFive)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
