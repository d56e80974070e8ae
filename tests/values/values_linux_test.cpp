// The Linux system values read from fixture trees of /proc and /sys: known figures in, known
// names, numbers and units out; a file that cannot be read gives nothing, never a made-up 0.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "show/values/values.h"
#include "tests/values/system_tree.h"
#include "tests/values/value_checks.h"

namespace {

using namespace std::chrono_literals;
using fixture::ExpectNothing;
using fixture::NamesStarting;
using fixture::NumberOf;
using Clock = std::chrono::steady_clock;

constexpr double kKiB = 1024.0;
const Clock::time_point kStart = Clock::time_point{} + 100s;

TEST(SystemValuesLinux, CpuLoadIsTheDifferenceBetweenTwoSamples) {
  fixture::SystemTree tree;
  show::SystemValues system(tree.Root());
  tree.Write("/proc/stat",
             "cpu  100 0 50 800 50 0 0 0 0 0\n"
             "cpu0 60 0 20 400 20 0 0 0 0 0\n"
             "cpu1 40 0 30 400 30 0 0 0 0 0\n"
             "intr 12345 0 0\nctxt 999\n");
  show::Values first = system.Sample(kStart);
  for (const char* name : {"cpu.percent", "cpu.0.percent", "cpu.1.percent"}) {
    ExpectNothing(first, name);
  }

  // Overall: user +150, nice +10, system +40, irq, softirq and steal +10 each are work; idle
  // +200 and iowait +20 are not; the guest column is already inside user.
  tree.Write("/proc/stat",
             "cpu  250 10 90 1000 70 10 10 10 500 0\n"
             "cpu0 160 0 20 400 20 0 0 0 0 0\n"
             "cpu1 40 0 30 600 30 0 0 0 0 0\n"
             "cpu2 5 0 5 10 0 0 0 0 0 0\n");
  show::Values second = system.Sample(kStart + 1s);
  EXPECT_DOUBLE_EQ(NumberOf(second, "cpu.percent", "%"), 100.0 * 230 / 450);
  EXPECT_DOUBLE_EQ(NumberOf(second, "cpu.0.percent", "%"), 100.0);
  EXPECT_DOUBLE_EQ(NumberOf(second, "cpu.1.percent", "%"), 0.0);
  ExpectNothing(second, "cpu.2.percent");  // a core brought online has no earlier reading

  // A core taken offline leaves; one whose counters went back gives nothing; one that did not
  // move at all measured no time.
  tree.Write("/proc/stat",
             "cpu  260 10 90 1010 70 10 10 10 500 0\n"
             "cpu0 160 0 20 400 20 0 0 0 0 0\n"
             "cpu2 1 0 1 1 0 0 0 0 0 0\n");
  show::Values third = system.Sample(kStart + 2s);
  EXPECT_DOUBLE_EQ(NumberOf(third, "cpu.percent", "%"), 50.0);
  ExpectNothing(third, "cpu.0.percent");
  ExpectNothing(third, "cpu.2.percent");
  EXPECT_EQ(third.count("cpu.1.percent"), 0u);
}

TEST(SystemValuesLinux, MemorySwapLoadUptimeAndHostName) {
  fixture::SystemTree tree;
  tree.Write(
      "/proc/meminfo",
      "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
      "MemAvailable:   12000000 kB\nBuffers:          100000 kB\n"
      "HugePages_Total:       0\nSwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n");
  tree.Write("/proc/loadavg", "0.52 1.25 10.00 2/1234 5678\n");
  tree.Write("/proc/uptime", "918.38 13950.12\n");
  tree.Write("/proc/sys/kernel/hostname", "desk\n");
  show::SystemValues system(tree.Root());
  show::Values values = system.Sample(kStart);

  EXPECT_DOUBLE_EQ(NumberOf(values, "mem.total", "B"), 16000000 * kKiB);
  EXPECT_DOUBLE_EQ(NumberOf(values, "mem.available", "B"), 12000000 * kKiB);
  EXPECT_DOUBLE_EQ(NumberOf(values, "mem.used", "B"), 4000000 * kKiB);
  EXPECT_DOUBLE_EQ(NumberOf(values, "mem.percent", "%"), 25.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "swap.total", "B"), 2000000 * kKiB);
  EXPECT_DOUBLE_EQ(NumberOf(values, "swap.used", "B"), 500000 * kKiB);
  EXPECT_DOUBLE_EQ(NumberOf(values, "swap.percent", "%"), 25.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "load.1", ""), 0.52);
  EXPECT_DOUBLE_EQ(NumberOf(values, "load.5", ""), 1.25);
  EXPECT_DOUBLE_EQ(NumberOf(values, "load.15", ""), 10.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "uptime", "s"), 918.38);
  ASSERT_TRUE(values.count("host.name"));
  EXPECT_EQ(std::get<std::string>(values["host.name"].data), "desk");
  EXPECT_EQ(values["host.name"].unit, "");

  // No swap at all: none used, and no share of nothing. A kernel without MemAvailable gives
  // no estimate of used memory rather than a guess.
  tree.Write("/proc/meminfo",
             "MemTotal: 8000 kB\nMemFree: 100 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
  values = system.Sample(kStart + 1s);
  EXPECT_DOUBLE_EQ(NumberOf(values, "mem.total", "B"), 8000 * kKiB);
  for (const char* name : {"mem.available", "mem.used", "mem.percent", "swap.percent"}) {
    ExpectNothing(values, name);
  }
  EXPECT_DOUBLE_EQ(NumberOf(values, "swap.used", "B"), 0.0);
}

// Each fixed name's file missing, unreadable, of the wrong kind or not what the kernel writes:
// the names stay, with nothing in them, and no file makes a sample wait or read without end.
TEST(SystemValuesLinux, AFileThatCannotBeReadGivesNothing) {
  struct Source {
    std::string file;
    std::string malformed;
    std::vector<std::string> names;
  };
  const std::vector<Source> sources = {
      {"/proc/stat", "cpu 1 2 x 4\n", {"cpu.percent"}},
      {"/proc/meminfo",
       "MemTotal: lots kB\nMemAvailable: 12 MB\nSwapTotal:\n",
       {"mem.total", "mem.used", "mem.available", "mem.percent", "swap.total", "swap.used",
        "swap.percent"}},
      {"/proc/loadavg", "high\n", {"load.1", "load.5", "load.15"}},
      {"/proc/uptime", "-5 1\n", {"uptime"}},
      {"/proc/sys/kernel/hostname", "\n", {"host.name"}},
  };
  enum class Kind { Missing, Empty, Malformed, Fifo, Folder, Device, Huge };
  for (Kind kind : {Kind::Missing, Kind::Empty, Kind::Malformed, Kind::Fifo, Kind::Folder,
                    Kind::Device, Kind::Huge}) {
    SCOPED_TRACE(static_cast<int>(kind));
    fixture::SystemTree tree;
    for (const Source& source : sources) {
      switch (kind) {
        case Kind::Missing:
          break;
        case Kind::Empty:
          tree.Write(source.file, "");
          break;
        case Kind::Malformed:
          tree.Write(source.file, source.malformed);
          break;
        case Kind::Fifo:
          tree.MakeFifo(source.file);
          break;
        case Kind::Folder:
          tree.MakeFolder(source.file);
          break;
        case Kind::Device:
          tree.MakeLink(source.file, "/dev/zero");
          break;
        case Kind::Huge:
          // Far more than a sample may hold in memory, and not a line in it.
          tree.MakeSparse(source.file, std::uintmax_t{64} << 30);
          break;
      }
    }
    show::SystemValues system(tree.Root());
    system.Sample(kStart);
    const show::Values values = system.Sample(kStart + 1s);
    for (const Source& source : sources) {
      for (const std::string& name : source.names) ExpectNothing(values, name);
    }
    EXPECT_EQ(NamesStarting(values, "cpu."), (std::vector<std::string>{"cpu.clock", "cpu.percent"}))
        << "no core from a broken table";
  }
}

// A table longer than its bound is read up to it: a line cut there would give a wrong number
// ("MemTotal: 16" of "MemTotal: 16000000 kB"), so it is left out; an attribute cut short
// would be a wrong text, so it gives nothing.
TEST(SystemValuesLinux, ALineCutOffByTheBoundIsLeftOut) {
  constexpr std::size_t kTableBound = 1 << 20;
  constexpr std::size_t kAttributeBound = 4096;
  const std::string cut = "MemTotal: 16";
  fixture::SystemTree tree;
  tree.Write("/proc/meminfo", std::string(kTableBound - cut.size() - 1, 'x') + "\n" + cut +
                                  "000000 kB\nMemAvailable: 12 kB\n");
  tree.Write("/proc/sys/kernel/hostname", std::string(kAttributeBound + 1, 'a') + "\n");
  show::SystemValues system(tree.Root());
  const show::Values values = system.Sample(kStart);
  ExpectNothing(values, "mem.total");
  ExpectNothing(values, "mem.available");
  ExpectNothing(values, "host.name");

  // At the bound exactly, the whole of it is read.
  tree.Write("/proc/meminfo", std::string(kTableBound - 19, 'x') + "\nMemTotal: 8000 kB\n");
  tree.Write("/proc/sys/kernel/hostname", std::string(kAttributeBound - 1, 'a') + "\n");
  const show::Values whole = system.Sample(kStart + 1s);
  EXPECT_DOUBLE_EQ(NumberOf(whole, "mem.total", "B"), 8000 * kKiB);
  EXPECT_EQ(std::get<std::string>(whole.at("host.name").data).size(), kAttributeBound - 1);
}

const char kNetHeader[] =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
    "drop fifo colls carrier compressed\n";

std::string NetLine(const std::string& name, std::uint64_t rx, std::uint64_t tx) {
  return name + ": " + std::to_string(rx) + " 10 0 0 0 0 0 0 " + std::to_string(tx) +
         " 10 0 0 0 0 0 0\n";
}

std::string DiskLine(const std::string& name, std::uint64_t read, std::uint64_t written) {
  return "   8       0 " + name + " 100 0 " + std::to_string(read) + " 30 50 0 " +
         std::to_string(written) + " 40 0 70 70 0 0 0 0\n";
}

TEST(SystemValuesLinux, NetworkAndDiskRatesAreBytesASecondBetweenSamples) {
  fixture::SystemTree tree;
  for (const char* disk : {"sda", "nvme0n1", "loop0", "zram0"}) {
    tree.MakeFolder(std::string("/sys/block/") + disk);
  }
  show::SystemValues system(tree.Root());
  tree.Write("/proc/net/dev", kNetHeader + NetLine("lo", 1000, 1000) + NetLine("eth0", 5000, 7000) +
                                  NetLine("wlan0", 1, 1) + NetLine("a|b{c}", 0, 0));
  tree.Write("/proc/diskstats", DiskLine("sda", 2000, 4000) + DiskLine("sda1", 2000, 4000) +
                                    DiskLine("nvme0n1", 0, 0) + DiskLine("loop0", 9, 9) +
                                    DiskLine("zram0", 9, 9));
  show::Values values = system.Sample(kStart);
  for (const char* name : {"net.lo.rx", "net.eth0.tx", "disk.sda.read", "disk.nvme0n1.write"}) {
    ExpectNothing(values, name);
  }
  // Partitions count inside their disk; loop-back and memory disks are not shown.
  EXPECT_EQ(NamesStarting(values, "disk."),
            (std::vector<std::string>{"disk.nvme0n1.read", "disk.nvme0n1.write", "disk.sda.read",
                                      "disk.sda.write"}));

  tree.Write("/proc/net/dev", kNetHeader + NetLine("lo", 3000, 3000) +
                                  NetLine("eth0", 25000, 8000) + NetLine("eth0.100", 5, 5) +
                                  NetLine("a|b{c}", 2000, 0));
  tree.Write("/proc/diskstats", DiskLine("sda", 6000, 4000) + DiskLine("nvme0n1", 1, 2));
  values = system.Sample(kStart + 2s);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.lo.rx", "B/s"), 1000.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.lo.tx", "B/s"), 1000.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.eth0.rx", "B/s"), 10000.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.eth0.tx", "B/s"), 500.0);
  ExpectNothing(values, "net.eth0.100.rx");  // an interface that just came up
  // A name from the system that would end a template's field is named by the naming rules.
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.a_b_c_.rx", "B/s"), 1000.0);
  EXPECT_TRUE(NamesStarting(values, "net.wlan0").empty());
  // A sector of the table is 512 bytes.
  EXPECT_DOUBLE_EQ(NumberOf(values, "disk.sda.read", "B/s"), 4000.0 * 512 / 2);
  EXPECT_DOUBLE_EQ(NumberOf(values, "disk.sda.write", "B/s"), 0.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "disk.nvme0n1.write", "B/s"), 2.0 * 512 / 2);

  // No time passed: nothing, and the next sample measures from the last one that counted. A
  // counter that went back (the interface was reset) gives nothing rather than a huge rate.
  tree.Write("/proc/net/dev", kNetHeader + NetLine("lo", 4000, 3000) + NetLine("eth0", 100, 8000));
  values = system.Sample(kStart + 2s);
  ExpectNothing(values, "net.lo.rx");
  ExpectNothing(values, "net.eth0.rx");
  tree.Write("/proc/net/dev", kNetHeader + NetLine("lo", 7000, 3000) + NetLine("eth0", 500, 8000));
  values = system.Sample(kStart + 6s);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.lo.rx", "B/s"), 1000.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "net.eth0.rx", "B/s"), 100.0);
}

// A hwmon chip as the kernel lays it out: its class entry links to the device it belongs to.
void AddChip(fixture::SystemTree& tree, int number, const std::string& device,
             const std::string& name) {
  const std::string entry = "/sys/class/hwmon/hwmon" + std::to_string(number);
  tree.MakeFolder("/sys/devices/" + device);
  tree.MakeLink(entry + "/device", "../../../devices/" + device);
  tree.Write(entry + "/name", name + "\n");
}

void WriteChip(fixture::SystemTree& tree, int number, const std::string& file,
               const std::string& text) {
  tree.Write("/sys/class/hwmon/hwmon" + std::to_string(number) + "/" + file, text + "\n");
}

TEST(SystemValuesLinux, HwmonSensorsAreNamedByChipAndLabel) {
  fixture::SystemTree tree;
  AddChip(tree, 0, "platform/coretemp.0", "coretemp");
  WriteChip(tree, 0, "temp1_label", "Package id 0");
  WriteChip(tree, 0, "temp1_input", "45000");
  WriteChip(tree, 0, "temp2_label", "Core 0");
  WriteChip(tree, 0, "temp2_input", "43500");
  WriteChip(tree, 0, "temp3_label", "Core 0");
  WriteChip(tree, 0, "temp3_input", "44000");
  // Two chips of one name, numbered in the order of their devices, not of their hwmon entries.
  AddChip(tree, 1, "pci0000:00/0000:02:00.0", "nvme");
  WriteChip(tree, 1, "temp1_label", "Composite");
  WriteChip(tree, 1, "temp1_input", "38850");
  AddChip(tree, 2, "pci0000:00/0000:01:00.0", "nvme");
  WriteChip(tree, 2, "temp1_label", "Composite");
  WriteChip(tree, 2, "temp1_input", "41000");
  // No labels: the sensor's own name. A label with the name's separators in it.
  AddChip(tree, 3, "pci0000:00/0000:00:18.3", "k10temp");
  WriteChip(tree, 3, "temp1_input", "52125");
  WriteChip(tree, 3, "temp10_label", "GPU.core: {hot}");
  WriteChip(tree, 3, "temp10_input", "-1500");
  WriteChip(tree, 3, "fan1_input", "1200");
  WriteChip(tree, 3, "temp2_input", "not a number");
  WriteChip(tree, 3, "temp3_label", "Tctl");
  // An older driver: the attributes in the device's folder.
  tree.MakeFolder("/sys/class/hwmon/hwmon4");
  tree.Write("/sys/class/hwmon/hwmon4/device/name", "it8728\n");
  tree.Write("/sys/class/hwmon/hwmon4/device/fan2_label", "CPU Fan\n");
  tree.Write("/sys/class/hwmon/hwmon4/device/fan2_input", "900\n");
  tree.MakeFifo("/sys/class/hwmon/hwmon4/device/temp1_input");
  // No name: not a chip.
  tree.Write("/sys/class/hwmon/hwmon5/temp1_input", "1000\n");

  show::SystemValues system(tree.Root());
  const show::Values values = system.Sample(kStart);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.coretemp.Package id 0",
                            "\xC2\xB0"
                            "C"),
                   45.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.coretemp.Core 0",
                            "\xC2\xB0"
                            "C"),
                   43.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.coretemp.Core 0 temp3",
                            "\xC2\xB0"
                            "C"),
                   44.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.nvme-0.Composite",
                            "\xC2\xB0"
                            "C"),
                   41.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.nvme-1.Composite",
                            "\xC2\xB0"
                            "C"),
                   38.85);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.k10temp.temp1",
                            "\xC2\xB0"
                            "C"),
                   52.125);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.k10temp.GPU_core_ _hot_",
                            "\xC2\xB0"
                            "C"),
                   -1.5);
  ExpectNothing(values, "temp.k10temp.temp2");
  EXPECT_DOUBLE_EQ(NumberOf(values, "fan.k10temp.fan1", "RPM"), 1200.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "fan.it8728.CPU Fan", "RPM"), 900.0);
  ExpectNothing(values, "temp.it8728.temp1");
  // The CPU's own: coretemp's package sensor, since k10temp's Tctl has no reading.
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.cpu",
                            "\xC2\xB0"
                            "C"),
                   45.0);
  // A label without a reading is no sensor.
  EXPECT_EQ(NamesStarting(values, "temp.").size(), 10u);
  EXPECT_EQ(NamesStarting(values, "fan.").size(), 2u);
}

TEST(SystemValuesLinux, GraphicsCardsAndBatteriesGiveWhatTheirDriversOffer) {
  fixture::SystemTree tree;
  tree.Write("/sys/class/drm/card0/device/gpu_busy_percent", "37\n");
  tree.Write("/sys/class/drm/card0/device/mem_info_vram_used", "1073741824\n");
  tree.Write("/sys/class/drm/card0/device/mem_info_vram_total", "8589934592\n");
  tree.Write("/sys/class/drm/card0/device/hwmon/hwmon7/temp1_input", "61000\n");
  tree.MakeFolder("/sys/class/drm/card0-DP-1");
  tree.MakeFolder("/sys/class/drm/card1/device");
  tree.MakeFolder("/sys/class/drm/renderD128");
  tree.Write("/sys/class/drm/card2/device/gpu_busy_percent", "busy\n");
  tree.Write("/sys/class/power_supply/BAT0/type", "Battery\n");
  tree.Write("/sys/class/power_supply/BAT0/capacity", "57\n");
  tree.Write("/sys/class/power_supply/BAT0/status", "Discharging\n");
  tree.Write("/sys/class/power_supply/BAT1/type", "Battery\n");
  tree.Write("/sys/class/power_supply/BAT1/energy_now", "25000000\n");
  tree.Write("/sys/class/power_supply/BAT1/energy_full", "50000000\n");
  tree.Write("/sys/class/power_supply/BAT2/type", "Battery\n");
  tree.Write("/sys/class/power_supply/pad_battery_aa:bb/type", "Battery\n");
  tree.Write("/sys/class/power_supply/pad_battery_aa:bb/capacity", "100\n");
  tree.Write("/sys/class/power_supply/AC/type", "Mains\n");
  tree.Write("/sys/class/power_supply/AC/online", "1\n");

  show::SystemValues system(tree.Root());
  show::Values values = system.Sample(kStart);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.percent", "%"), 37.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.mem.used", "B"), 1073741824.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.mem.total", "B"), 8589934592.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.mem.percent", "%"), 12.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.temp",
                            "\xC2\xB0"
                            "C"),
                   61.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.gpu",
                            "\xC2\xB0"
                            "C"),
                   61.0);
  ExpectNothing(values, "gpu.1.percent");
  EXPECT_EQ(NamesStarting(values, "gpu.").size(), 6u) << "card1 offers nothing and has no number";

  EXPECT_DOUBLE_EQ(NumberOf(values, "battery.BAT0.percent", "%"), 57.0);
  EXPECT_EQ(std::get<std::string>(values["battery.BAT0.status"].data), "Discharging");
  EXPECT_DOUBLE_EQ(NumberOf(values, "battery.BAT1.percent", "%"), 50.0);
  ExpectNothing(values, "battery.BAT1.status");
  ExpectNothing(values, "battery.BAT2.percent");
  EXPECT_DOUBLE_EQ(NumberOf(values, "battery.pad_battery_aa_bb.percent", "%"), 100.0);
  EXPECT_TRUE(NamesStarting(values, "battery.AC").empty());
}

void ExpectMount(const show::Values& values, const fixture::SystemTree& tree,
                 const std::string& point) {
  SCOPED_TRACE(point);
  struct statvfs status {};
  ASSERT_EQ(statvfs(tree.Path(point).c_str(), &status), 0);
  const double block = static_cast<double>(status.f_frsize);
  const std::string prefix = "fs." + point;
  const double total = NumberOf(values, prefix + ".total", "B");
  const double used = NumberOf(values, prefix + ".used", "B");
  const double free = NumberOf(values, prefix + ".free", "B");
  EXPECT_DOUBLE_EQ(total, block * static_cast<double>(status.f_blocks));
  // The file system under the test is in use by others: used and free move a little.
  EXPECT_NEAR(free, block * static_cast<double>(status.f_bavail), total / 100);
  EXPECT_GT(used, 0.0);
  EXPECT_LE(used + free, total);
  EXPECT_DOUBLE_EQ(NumberOf(values, prefix + ".percent", "%"), 100.0 * used / (used + free));
}

TEST(SystemValuesLinux, MountsThatHoldFilesAreNamedByTheirMountPoint) {
  fixture::SystemTree tree;
  tree.MakeFolder("/mnt/my disk");
  tree.MakeFolder("/media/usb.stick");
  tree.MakeFolder("/run");
  tree.MakeFolder("/mnt/nas");
  tree.MakeFolder("/mnt/ssh");
  tree.MakeFolder("/mnt/x{1}");
  tree.Write("/proc/self/mounts",
             "/dev/sda1 / ext4 rw,relatime 0 0\n"
             "proc /proc proc rw 0 0\n"
             "tmpfs /run tmpfs rw 0 0\n"
             "/dev/sdb1 /mnt/my\\040disk ext4 rw 0 0\n"
             "server:/x /mnt/nas nfs4 rw 0 0\n"
             "me@host: /mnt/ssh fuse.sshfs rw 0 0\n"
             "/dev/sdc1 /mnt/gone ext4 rw 0 0\n"
             "overlay /var/lib/docker/overlay2/a/merged overlay rw 0 0\n"
             "/dev/sdd1 /media/usb.stick vfat rw 0 0\n"
             "/dev/sdf1 /mnt/x{1} ext4 rw 0 0\n"
             "/dev/sde1 /media/cut");
  show::SystemValues system(tree.Root());
  show::Values values = system.Sample(kStart);
  ExpectMount(values, tree, "/");
  ExpectMount(values, tree, "/mnt/my disk");
  ExpectMount(values, tree, "/media/usb.stick");
  for (const char* name :
       {"fs./mnt/gone.total", "fs./mnt/gone.used", "fs./mnt/gone.free", "fs./mnt/gone.percent"}) {
    ExpectNothing(values, name);
  }
  // A brace would end a template's field.
  EXPECT_GT(NumberOf(values, "fs./mnt/x_1_.total", "B"), 0.0);
  EXPECT_EQ(NamesStarting(values, "fs.").size(), 28u)
      << "pseudo, memory and container file systems are not shown";

  // File systems on other machines are asked on threads of their own: nothing until the
  // first answer comes, then their figures.
  for (const char* point : {"/mnt/nas", "/mnt/ssh"}) {
    ExpectNothing(values, std::string("fs.") + point + ".total");
  }
  const auto give_up = Clock::now() + 10s;
  for (int frame = 1; Clock::now() < give_up; ++frame) {
    values = system.Sample(kStart + frame * 10ms);
    const auto nas = values.find("fs./mnt/nas.total");
    const auto ssh = values.find("fs./mnt/ssh.total");
    ASSERT_TRUE(nas != values.end() && ssh != values.end());
    if (std::holds_alternative<double>(nas->second.data) &&
        std::holds_alternative<double>(ssh->second.data)) {
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  ExpectMount(values, tree, "/mnt/nas");
  ExpectMount(values, tree, "/mnt/ssh");

  // Without the process's own table, the system's.
  tree.Remove("/proc/self");
  tree.Write("/proc/mounts", "/dev/sda1 / ext4 rw 0 0\n");
  values = system.Sample(kStart + 1s);
  ExpectMount(values, tree, "/");
  EXPECT_EQ(NamesStarting(values, "fs.").size(), 4u);

  // A request that names one file system asks only that one for its space.
  tree.Write("/proc/mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /mnt/my\\040disk ext4 rw 0 0\n");
  values = system.Sample(kStart + 2s, show::ValueRequest::Only({"fs./mnt/my disk.percent"}));
  ExpectMount(values, tree, "/mnt/my disk");
  EXPECT_EQ(NamesStarting(values, "fs.").size(), 4u);
}

TEST(SystemValuesLinux, TheRootComesFromTheEnvironment) {
  ASSERT_EQ(setenv("KLAV_SYSTEM_ROOT", "/tmp/fixture", 1), 0);
  EXPECT_EQ(show::SystemRootFromEnvironment(), "/tmp/fixture");
  ASSERT_EQ(setenv("KLAV_SYSTEM_ROOT", "", 1), 0);
  EXPECT_EQ(show::SystemRootFromEnvironment(), "/");
  ASSERT_EQ(unsetenv("KLAV_SYSTEM_ROOT"), 0);
  EXPECT_EQ(show::SystemRootFromEnvironment(), "/");
}

}  // namespace
