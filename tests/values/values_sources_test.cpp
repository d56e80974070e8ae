// The Linux sources added for dashboards: processes, clocks, network addresses and Wi-Fi,
// Intel and AMD cards, read from fixture trees; and a request that reads only what it names.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

#include "show/values/values.h"
#include "tests/values/system_tree.h"
#include "tests/values/value_checks.h"

namespace {

using namespace std::chrono_literals;
using fixture::ExpectNothing;
using fixture::NamesStarting;
using fixture::NumberOf;
using fixture::TextOf;
using Clock = std::chrono::steady_clock;

// Samples are stamped with times the test chooses, not with the real clock, so the span between
// two of them is exact and a rate can be compared with a round figure.
const Clock::time_point kStart = Clock::time_point{} + 100s;
// The literal is split because a hex escape takes in each hex digit that follows: written
// together, the C would be read as part of the second byte of the UTF-8 degree sign.
const std::string kCelsius =
    "\xC2\xB0"
    "C";

TEST(ValueRequest, APatternReachesTheSourcesWhoseNamesItCanMatch) {
  // A case holds the names a request asks for, the pattern a source describes its own names with,
  // and whether the two can overlap. Both sides may hold wildcards.
  struct Case {
    std::vector<std::string> asked;
    std::string pattern;
    bool reaches;
  };
  // A star stands for something between the dots, so cpu.*.percent does not reach plain
  // cpu.percent, and a bare temp does not reach temp.**. Two patterns meet when some name would
  // fit both: *.percent and mem.* share mem.percent. A double star also takes in further dots, as
  // in fs./mnt/my.disk.used. An empty request reaches nothing.
  const std::vector<Case> cases = {
      {{"cpu.percent"}, "cpu.percent", true},
      {{"cpu.*.percent"}, "cpu.percent", false},
      {{"cpu.*.percent"}, "cpu.*.percent", true},
      {{"cpu.3.percent"}, "cpu.*.percent", true},
      {{"cpu.3.percent"}, "cpu.*.clock", false},
      {{"*.percent"}, "mem.*", true},
      {{"temp.cpu"}, "temp.**", true},
      {{"temp.cpu"}, "gpu.**", false},
      {{"temp"}, "temp.**", false},
      {{"fs./mnt/my.disk.used"}, "fs.**", true},
      {{"proc.cpu.3.name"}, "proc.**", true},
      {{"net.eth0.rx", "gpu.0.temp"}, "gpu.**", true},
      {{}, "cpu.percent", false},
  };
  for (const Case& c : cases) {
    // The message tests for an empty request first, since front() on an empty vector is undefined
    // and the last case asks for no names.
    EXPECT_EQ(show::ValueRequest::Only(c.asked).Reaches(c.pattern), c.reaches)
        << c.pattern << " for " << (c.asked.empty() ? "" : c.asked.front());
  }
  EXPECT_TRUE(show::ValueRequest::Everything().Reaches("gpu.**"));

  // HighestNumber tells how many ranks must be filled. Of proc.cpu.3 and proc.cpu.1 the larger
  // counts, giving 3; a star in place of the number asks for as many as the limit allows, here 10;
  // and a request without a ranked name, such as proc.count alone, gives 0.
  const show::ValueRequest top = show::ValueRequest::Only(
      {"proc.cpu.3.name", "proc.cpu.1.pid", "proc.mem.*.bytes", "proc.count"});
  EXPECT_EQ(top.HighestNumber("proc.cpu", 10), 3u);
  EXPECT_EQ(top.HighestNumber("proc.mem", 10), 10u);
  EXPECT_EQ(show::ValueRequest::Only({"proc.count"}).HighestNumber("proc.cpu", 10), 0u);
}

// Splits the ticks between the user and idle columns. The second half is the total less the first,
// so an odd total still adds up exactly, and the difference between two calls is the difference
// between their totals.
void WriteStat(fixture::SystemTree& tree, std::uint64_t total) {
  // 4 cores: the machine's ticks are all cores' together.
  tree.Write("/proc/stat", "cpu  " + std::to_string(total / 2) + " 0 0 " +
                               std::to_string(total - total / 2) + " 0 0 0 0 0 0\nintr 1 2\n");
}

// /proc/PID/stat with the user and system times and the start time, statm with resident pages.
void WriteProcess(fixture::SystemTree& tree, std::uint64_t pid, const std::string& name,
                  std::uint64_t user, std::uint64_t system, std::uint64_t start,
                  std::uint64_t pages) {
  const std::string folder = "/proc/" + std::to_string(pid);
  // The name stands in parentheses and may itself hold spaces and parentheses, so the columns
  // after it can be counted reliably only from the last closing one. User and system time are the
  // 14th and 15th columns and the start time the 22nd; the filler between them keeps those places.
  tree.Write(folder + "/stat", std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 4194560 " +
                                   "100 0 0 0 " + std::to_string(user) + " " +
                                   std::to_string(system) + " 0 0 20 0 1 0 " +
                                   std::to_string(start) + " 1000 100\n");
  // The second column is the resident size, counted in pages and not in bytes.
  tree.Write(folder + "/statm", "5000 " + std::to_string(pages) + " 300 10 0 400 0\n");
}

TEST(SystemValuesLinux, ProcessesAreRankedByTheirShareOfTheLastFrameAndByMemory) {
  fixture::SystemTree tree;
  WriteStat(tree, 10000);
  WriteProcess(tree, 1, "systemd", 100, 50, 1, 3000);
  WriteProcess(tree, 42, "my (odd) {name}", 300, 200, 500, 1000);
  WriteProcess(tree, 77, "old", 10, 0, 700, 200000);
  WriteProcess(tree, 90, "kworker/0:1", 0, 0, 800, 0);
  // A folder of /proc whose name is not a number is no process, so the count below stays at 4.
  tree.MakeFolder("/proc/self");
  show::SystemValues system(tree.Root());
  show::Values values = system.Sample(kStart);
  EXPECT_DOUBLE_EQ(NumberOf(values, "proc.count", ""), 4.0);
  ExpectNothing(values, "proc.cpu.1.name");  // no frame to measure yet
  EXPECT_EQ(TextOf(values, "proc.mem.1.name"), "old");
  // The page size is asked of the running system because it differs between machines; a fixed 4096
  // would fail on some of them.
  EXPECT_DOUBLE_EQ(NumberOf(values, "proc.mem.1.bytes", "B"),
                   200000.0 * static_cast<double>(sysconf(_SC_PAGESIZE)));

  // 1000 ticks of the machine pass: 42 took 500 of them, systemd 10. 77 exited and its number
  // went to a new process, which is not ranked on its first frame; 55 vanished between the
  // listing and the reads.
  WriteStat(tree, 11000);
  // Process 1 goes from 150 ticks to 160, which is 10 of the machine's 1000, or 1 percent; process
  // 42 goes from 500 to 1000, or 50 percent. Number 77 now has start time 9000 instead of 700,
  // which tells the new process from the old. Taken for the same one, it would show 390 ticks and
  // rank second.
  WriteProcess(tree, 1, "systemd", 105, 55, 1, 3000);
  WriteProcess(tree, 42, "my (odd) {name}", 600, 400, 500, 1200);
  WriteProcess(tree, 77, "new", 400, 0, 9000, 10);
  WriteProcess(tree, 90, "kworker/0:1", 0, 0, 800, 0);
  tree.MakeFolder("/proc/55");
  values = system.Sample(kStart + 1s);
  // The count is of the numbered folders, so 55 is in it although it has no stat or statm to rank
  // it by.
  EXPECT_DOUBLE_EQ(NumberOf(values, "proc.count", ""), 5.0);
  EXPECT_EQ(TextOf(values, "proc.cpu.1.name"), "my (odd) _name_");
  EXPECT_DOUBLE_EQ(NumberOf(values, "proc.cpu.1.percent", "%"), 50.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "proc.cpu.1.pid", ""), 42.0);
  EXPECT_EQ(TextOf(values, "proc.cpu.2.name"), "systemd");
  EXPECT_DOUBLE_EQ(NumberOf(values, "proc.cpu.2.percent", "%"), 1.0);
  // An idle process is ranked too, at the end. The colon in its name becomes an underscore while
  // the slash stays.
  EXPECT_EQ(TextOf(values, "proc.cpu.3.name"), "kworker/0_1");
  // Four processes have readable figures, but the new 77 has no earlier reading to measure from,
  // so the fourth rank keeps its name with nothing in it.
  ExpectNothing(values, "proc.cpu.4.name");
  EXPECT_EQ(TextOf(values, "proc.mem.1.name"), "systemd");
  EXPECT_EQ(TextOf(values, "proc.mem.2.name"), "my (odd) _name_");
  // Memory needs no earlier sample, so the new 77 takes third place with its 10 pages and 90 comes
  // fourth with none.
  EXPECT_DOUBLE_EQ(NumberOf(values, "proc.mem.4.pid", ""), 90.0);
  ExpectNothing(values, "proc.mem.5.bytes");
  // Ten ranks with a name, a percent and a pid each make 30 names, whether or not a process fills
  // the rank.
  EXPECT_EQ(NamesStarting(values, "proc.cpu.").size(), 30u) << "ten of each by default";

  // As many as a configuration asks for, and the other ranking not at all.
  values = system.Sample(kStart + 2s, show::ValueRequest::Only({"proc.cpu.2.name"}));
  // Asking for rank 2 gives ranks 1 and 2 with all three figures of each, hence 6 names.
  EXPECT_EQ(NamesStarting(values, "proc.cpu.").size(), 6u);
  EXPECT_TRUE(NamesStarting(values, "proc.mem.").empty());
  EXPECT_TRUE(NamesStarting(values, "cpu.").empty());
}

TEST(SystemValuesLinux, ClocksComeFromCpufreqOrElseCpuinfo) {
  fixture::SystemTree tree;
  // The kernel writes this file in kHz: 2000000 is 2000 MHz.
  tree.Write("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2000000\n");
  tree.Write("/sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "3500000\n");
  // This folder begins with cpu like the cores beside it but has no number, so it must not be
  // taken for a core.
  tree.MakeFolder("/sys/devices/system/cpu/cpufreq");
  // A clock that disagrees with cpufreq on purpose: if this file were used as well, core 0 would
  // show 1000 MHz instead of 2000.
  tree.Write("/proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 1000.000\n");
  show::SystemValues system(tree.Root());
  const show::Values values = system.Sample(kStart);
  EXPECT_DOUBLE_EQ(NumberOf(values, "cpu.0.clock", "MHz"), 2000.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "cpu.1.clock", "MHz"), 3500.0);
  // The overall clock is the mean of the cores: (2000 + 3500) / 2.
  EXPECT_DOUBLE_EQ(NumberOf(values, "cpu.clock", "MHz"), 2750.0);

  fixture::SystemTree virtualMachine;
  // Without cpufreq the MHz lines are used, each belonging to the processor line above it. The
  // speed in the model name is text and must not be read as a clock.
  virtualMachine.Write("/proc/cpuinfo",
                       "processor\t: 0\nmodel name\t: A CPU @ 2.0GHz\ncpu MHz\t\t: 1996.250\n\n"
                       "processor\t: 1\ncpu MHz\t\t: 2003.750\n\n");
  show::SystemValues other(virtualMachine.Root());
  const show::Values fallback = other.Sample(kStart);
  EXPECT_DOUBLE_EQ(NumberOf(fallback, "cpu.1.clock", "MHz"), 2003.75);
  EXPECT_DOUBLE_EQ(NumberOf(fallback, "cpu.clock", "MHz"), 2000.0);
}

std::string NetLine(const std::string& name, std::uint64_t rx, std::uint64_t tx) {
  // Eight receive columns come before the transmit ones, so the sent bytes are the ninth number.
  return name + ": " + std::to_string(rx) + " 10 0 0 0 0 0 0 " + std::to_string(tx) +
         " 10 0 0 0 0 0 0\n";
}

TEST(SystemValuesLinux, InterfacesGiveTheirStateAddressesAndWifiAndOnlyPhysicalOnesAddUp) {
  fixture::SystemTree tree;
  // eth0 and wlan0 sit on devices; br0 bridges eth0 and veth1 (a container's end) to itself.
  for (const char* physical : {"eth0", "wlan0"}) {
    tree.MakeFolder(std::string("/sys/devices/pci0000:00/") + physical);
    // The link is relative so that it resolves inside the fixture tree; an absolute target would
    // lead to the real /sys. Having a device is what makes an interface physical here, and br0 and
    // veth1 get none.
    tree.MakeLink(std::string("/sys/class/net/") + physical + "/device",
                  std::string("../../../devices/pci0000:00/") + physical);
  }
  tree.MakeFolder("/sys/class/net/br0/bridge");
  tree.MakeFolder("/sys/class/net/veth1");
  tree.Write("/sys/class/net/eth0/operstate", "up\n");
  tree.Write("/sys/class/net/wlan0/operstate", "dormant\n");
  // The loopback reports unknown, which says neither up nor down, yet net.lo.up is expected to be
  // 1 below. br0 has no operstate file at all, so its state stays empty.
  tree.Write("/sys/class/net/lo/operstate", "unknown\n");
  tree.Write("/sys/class/net/lo/flags", "0x9\n");
  tree.Write("/proc/net/route",
             "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
             "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
             "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
             "br0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n");
  tree.Write("/proc/net/fib_trie",
             "Main:\n  +-- 0.0.0.0/0 3 0 5\n     |-- 0.0.0.0\n        /0 universe UNICAST\n"
             "     +-- 127.0.0.0/8 2 0 2\n        |-- 127.0.0.1\n           /32 host LOCAL\n"
             "     |-- 172.17.0.1\n        /32 host LOCAL\n"
             "     |-- 192.168.1.0\n        /24 link UNICAST\n"
             "     |-- 192.168.1.23\n        /32 host LOCAL\n"
             "Local:\n  +-- 0.0.0.0/0 3 0 5\n     |-- 192.168.1.23\n        /32 host LOCAL\n");
  // The fourth column is the scope: 10 is the host itself, 20 the link and 00 global. Of eth0's
  // three lines the link-local one is passed over, and the first of the two global ones is the one
  // expected.
  tree.Write("/proc/net/if_inet6",
             "00000000000000000000000000000001 01 80 10 80       lo\n"
             "fe800000000000000000000000000023 02 40 20 80     eth0\n"
             "20010db8000000000000000000000023 02 40 00 00     eth0\n"
             "20010db8000000000000000000000099 02 40 00 00     eth0\n");
  tree.Write("/proc/net/wireless",
             "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
             " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
             " wlan0: 0000   56.  -54.  -256        0      0      0      0     13        0\n");
  // All counters grow in proportion to the scale. Going from 1 to 3 over two seconds adds twice
  // the base figure, so the rate a second equals the number written here, such as 3000 for eth0.
  const auto counters = [&](std::uint64_t scale) {
    tree.Write("/proc/net/dev", "Inter-|   Receive  |  Transmit\n face |bytes |bytes\n" +
                                    NetLine("lo", 1000 * scale, 1000 * scale) +
                                    NetLine("eth0", 3000 * scale, 500 * scale) +
                                    NetLine("wlan0", 100 * scale, 200 * scale) +
                                    NetLine("br0", 2000 * scale, 300 * scale) +
                                    NetLine("veth1", 50 * scale, 2000 * scale));
  };
  counters(1);
  show::SystemValues system(tree.Root());
  show::Values values = system.Sample(kStart);
  ExpectNothing(values, "net.all.rx");
  counters(3);
  values = system.Sample(kStart + 2s);
  // Only eth0 and wlan0 add up: 3000 + 100 received and 500 + 200 sent. The bridge and the
  // container's end would count the same traffic again, and the loopback's never leaves the
  // machine.
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.all.rx", "B/s"), 3100.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.all.tx", "B/s"), 700.0);
  // The total is the kernel's counter as it stands, 3000 times 3, not the bytes since the first
  // sample.
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.eth0.rx.total", "B"), 9000.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.veth1.tx", "B/s"), 2000.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.eth0.up", ""), 1.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.wlan0.up", ""), 0.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.lo.up", ""), 1.0);
  ExpectNothing(values, "net.br0.up");
  EXPECT_EQ(TextOf(values, "net.eth0.ipv4"), "192.168.1.23");
  EXPECT_EQ(TextOf(values, "net.br0.ipv4"), "172.17.0.1");
  // No route names wlan0, so no address can be tied to it.
  ExpectNothing(values, "net.wlan0.ipv4");
  EXPECT_EQ(TextOf(values, "net.eth0.ipv6"), "2001:db8::23");
  ExpectNothing(values, "net.lo.ipv6");  // the loopback's address is not global
  EXPECT_DOUBLE_EQ(NumberOf(values, "wifi.wlan0.signal", "dBm"), -54.0);
  // A quality of 56 gives 80 percent because it is measured against 70, not against 100.
  EXPECT_DOUBLE_EQ(NumberOf(values, "wifi.wlan0.quality", "%"), 80.0);
  EXPECT_EQ(NamesStarting(values, "wifi.").size(), 2u);

  // The totals and one address asked for: the rates still add up, no state or IPv6 is given.
  counters(5);
  // The scale again grows by 2 in two seconds, so the rates match the earlier ones. They need the
  // counters of each physical interface although no single interface's rate was asked for.
  const show::Values few =
      system.Sample(kStart + 4s, show::ValueRequest::Only({"net.all.rx", "net.eth0.ipv4"}));
  EXPECT_DOUBLE_EQ(NumberOf(few, "net.all.rx", "B/s"), 3100.0);
  EXPECT_EQ(TextOf(few, "net.eth0.ipv4"), "192.168.1.23");
  // These names must be absent altogether, unlike a name that was asked for and stays with nothing
  // in it.
  for (const char* name : {"net.eth0.up", "net.lo.up", "net.eth0.ipv6"})
    EXPECT_EQ(few.count(name), 0u) << name;
}

// A card of /sys/class/drm at a PCI address, bound to `driver`.
std::string AddCard(fixture::SystemTree& tree, int number, const std::string& address,
                    const std::string& driver) {
  const std::string device = "/sys/devices/pci0000:00/" + address;
  const std::string card = "/sys/class/drm/card" + std::to_string(number);
  tree.MakeFolder(device);
  tree.MakeFolder("/sys/bus/pci/drivers/" + driver);
  // The driver and the PCI address can be read from where the links lead, so both targets end in
  // the name that matters. Files written through the returned path plus /device land in the
  // device's own folder.
  tree.MakeLink(device + "/driver", "../../../bus/pci/drivers/" + driver);
  tree.MakeLink(card + "/device", "../../../devices/pci0000:00/" + address);
  return card;
}

TEST(SystemValuesLinux, CardsOfEveryDriverAreNumberedInPciOrder) {
  fixture::SystemTree tree;
  const std::string amd = AddCard(tree, 0, "0000:03:00.0", "amdgpu");
  tree.Write(amd + "/device/gpu_busy_percent", "12\n");
  tree.Write(amd + "/device/product_name", "Radeon Card\n");
  // The hwmon units differ from the ones shown: thousandths of a degree, Hz and millionths of a
  // watt. The fan's pwm runs from 0 to 255, so 102 is 40 percent.
  tree.Write(amd + "/device/hwmon/hwmon3/temp1_input", "55000\n");
  tree.Write(amd + "/device/hwmon/hwmon3/freq1_input", "2100000000\n");
  tree.Write(amd + "/device/hwmon/hwmon3/power1_average", "87000000\n");
  tree.Write(amd + "/device/hwmon/hwmon3/pwm1", "102\n");
  const std::string i915 = AddCard(tree, 1, "0000:00:02.0", "i915");
  // Intel's drivers count the time spent asleep instead of the load, so the load is what remains
  // of the time between two samples. i915 keeps the counter under the card's folder, xe under the
  // device's.
  tree.Write(i915 + "/gt/gt0/rc6_residency_ms", "10000\n");
  tree.Write(i915 + "/gt_act_freq_mhz", "1150\n");
  const std::string xe = AddCard(tree, 2, "0000:05:00.0", "xe");
  tree.Write(xe + "/device/tile0/gt0/gtidle/idle_residency_ms", "500\n");
  tree.Write(xe + "/device/tile0/gt0/freq0/act_freq", "2400\n");
  // There is no temp1 here, so the temperature has to come from the sensor that exists.
  tree.Write(xe + "/device/hwmon/hwmon9/temp2_input", "48000\n");
  const std::string nvidia = AddCard(tree, 3, "0000:01:00.0", "nvidia");
  // A reading that must not appear: this driver's cards are left to NVML even when /sys offers a
  // figure.
  tree.Write(nvidia + "/device/gpu_busy_percent", "99\n");

  show::SystemValues system(tree.Root());
  show::Values values = system.Sample(kStart);
  ExpectNothing(values, "gpu.0.percent");  // Intel's share needs two samples
  tree.Write(i915 + "/gt/gt0/rc6_residency_ms", "10600\n");
  tree.Write(xe + "/device/tile0/gt0/gtidle/idle_residency_ms", "1500\n");
  values = system.Sample(kStart + 1s);

  // i915 at 00:02.0: asleep 600 ms of 1000.
  EXPECT_EQ(TextOf(values, "gpu.0.name"), "i915");
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.percent", "%"), 40.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.clock", "MHz"), 1150.0);
  EXPECT_FALSE(values.count("gpu.0.temp")) << "its hwmon gives no temperature";
  // temp.gpu speaks for gpu.0 alone. With no temperature there it is left out, not filled with the
  // 55 degrees of gpu.1.
  EXPECT_FALSE(values.count("temp.gpu"));
  // amdgpu at 03:00.0.
  EXPECT_EQ(TextOf(values, "gpu.1.name"), "Radeon Card");
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.1.percent", "%"), 12.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.1.temp", kCelsius), 55.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.1.clock", "MHz"), 2100.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.1.power", "W"), 87.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.1.fan", "%"), 40.0);
  // xe at 05:00.0: asleep all the time and more, which is not below 0.
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.2.percent", "%"), 0.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.2.clock", "MHz"), 2400.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.2.temp", kCelsius), 48.0);
  // NVIDIA's card is NVML's, which this machine has not.
  EXPECT_TRUE(NamesStarting(values, "gpu.3").empty());
}

TEST(SystemValuesLinux, ARequestReadsOnlyTheSourcesItNames) {
  fixture::SystemTree tree;
  // Each source has a file to read, so a name missing from a result below is missing because of
  // the request.
  tree.Write("/proc/stat", "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 60 0 20 400 20 0 0 0 0 0\n");
  tree.Write("/proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 500 kB\n");
  tree.Write("/sys/class/drm/card0/device/gpu_busy_percent", "37\n");
  tree.Write("/sys/class/hwmon/hwmon0/name", "k10temp\n");
  tree.Write("/sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
  tree.Write("/sys/class/hwmon/hwmon0/temp1_input", "50000\n");
  show::SystemValues system(tree.Root());

  // Collects the names whether or not they hold a reading, as the cpu shares do not on a first
  // sample. The expected lists are in sorted order, the order in which the values are walked.
  const auto names = [&](std::vector<std::string> asked) {
    std::vector<std::string> result;
    for (const auto& [name, value] : system.Sample(kStart, show::ValueRequest::Only(asked))) {
      result.push_back(name);
    }
    return result;
  };
  // A request picks sources; it does not filter their names. The overall share comes from the same
  // table as the cores' and appears unasked, while the clocks are not given.
  EXPECT_EQ(names({"cpu.*.percent"}), (std::vector<std::string>{"cpu.0.percent", "cpu.percent"}));
  // A sensor chip could have any name, "gpu" too: temp.gpu reaches the sensors as well.
  EXPECT_EQ(names({"temp.gpu"}),
            (std::vector<std::string>{"gpu.0.percent", "temp.cpu", "temp.k10temp.Tctl"}));
  EXPECT_EQ(names({"gpu.*.percent"}), (std::vector<std::string>{"gpu.0.percent"}));
  EXPECT_EQ(names({"temp.cpu"}), (std::vector<std::string>{"temp.cpu", "temp.k10temp.Tctl"}));
  const std::vector<std::string> memory = names({"mem.percent"});
  EXPECT_EQ(std::count(memory.begin(), memory.end(), "mem.percent"), 1);
  EXPECT_TRUE(std::none_of(memory.begin(), memory.end(),
                           [](const std::string& name) { return name.starts_with("cpu."); }));
}

}  // namespace

namespace {

// The names of `folder`'s entries.
std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code forms keep a folder that is missing or changes during the walk, as /proc does,
  // from throwing; the names gathered so far are returned.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

TEST(SystemValuesLinux, ThisMachinesNamesAreWhatItsKernelLists) {
  show::SystemValues system("/");
  // The first sample is thrown away: it gives the second one earlier counters to measure from. The
  // second is stamped a second ahead instead of waiting for it, so its rates are not real ones and
  // the test looks at names, units and figures that need no time span.
  system.Sample(Clock::now());
  const show::Values values = system.Sample(Clock::now() + 1s);
  // Every interface the kernel lists, with its rates, totals and state.
  for (const std::string& interface : Entries("/sys/class/net")) {
    // The name is what counts here: an interface without an address still has its .ipv4 and .ipv6
    // names.
    for (const char* figure : {".rx", ".tx", ".rx.total", ".up", ".ipv4", ".ipv6"}) {
      EXPECT_TRUE(values.count("net." + interface + figure)) << interface << figure;
    }
  }
  // Every online core, with its load and, where the kernel gives clocks, its clock.
  const bool clocks = std::filesystem::exists("/sys/devices/system/cpu/cpu0/cpufreq") ||
                      values.count("cpu.0.clock");
  for (const std::string& entry : Entries("/sys/devices/system/cpu")) {
    // Skips neighbours such as cpufreq and cpuidle. The length is tested first so that the fourth
    // character exists.
    if (entry.size() < 4 || !entry.starts_with("cpu") || !std::isdigit(entry[3])) continue;
    const std::string core = entry.substr(3);
    // A core that cannot be switched off may have no online file, so a file that does not open
    // means the core is taken as online. An offline one has no line in /proc/stat and is skipped.
    if (std::ifstream online("/sys/devices/system/cpu/" + entry + "/online"); online) {
      if (online.get() == '0') continue;
    }
    EXPECT_TRUE(values.count("cpu." + core + ".percent")) << entry;
    EXPECT_TRUE(!clocks || values.count("cpu." + core + ".clock")) << entry;
  }
  // The processes, give or take the ones that came and went meanwhile; this one the busiest or
  // among the ranked.
  std::size_t processes = 0;
  for (const std::string& entry : Entries("/proc")) {
    processes += std::all_of(entry.begin(), entry.end(), ::isdigit) ? 1 : 0;
  }
  EXPECT_NEAR(NumberOf(values, "proc.count", ""), static_cast<double>(processes), 20.0);
  EXPECT_TRUE(values.count("proc.cpu.10.name"));
  EXPECT_GT(NumberOf(values, "proc.mem.1.bytes", "B"), 0.0);
  // Every temperature in degrees, every clock in MHz.
  for (const auto& [name, value] : values) {
    // Read as "if the name is a temperature, the unit is degrees". It holds for names without a
    // reading too, so the unit must be set even when there is no number.
    EXPECT_TRUE(!name.starts_with("temp.") || value.unit == kCelsius) << name;
    EXPECT_TRUE(!name.ends_with(".clock") || value.unit == "MHz") << name;
  }
}

}  // namespace
