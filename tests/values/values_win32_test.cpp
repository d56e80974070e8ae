// The Windows system values as the platform gives them (under Wine in the test run): present
// and sane after two samples.
#include <windows.h>

#include <gtest/gtest.h>

#include "show/values/values.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives nullopt both for a name that is not there and for a value that holds something other than
// a double, so a caller that pairs value_or(0) with a strict greater-than check fails in either
// case.
std::optional<double> NumberOf(const show::Values& values, const std::string& name) {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  const double* number = std::get_if<double>(&it->second.data);
  if (number == nullptr) return std::nullopt;
  return *number;
}

TEST(SystemValuesWindows, ThePlatformsFiguresArePresentAndSane) {
  show::SystemValues system(show::SystemRootFromEnvironment());
  const show::Values first = system.Sample(Clock::now());
  // A CPU percentage needs two samples to compare, so the first must list the name and yet carry
  // no number.
  ASSERT_TRUE(first.count("cpu.percent"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(first.at("cpu.percent").data));
  // Some work, so that the processors' counters move between the samples.
  volatile double sink = 0;
  // The sink is volatile, so the compiler cannot drop the loop; with the pause after it, the
  // samples lie about 400 ms apart.
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < until) sink = sink + 1;
  Sleep(100);
  const show::Values values = system.Sample(Clock::now());

  const std::optional<double> cpu = NumberOf(values, "cpu.percent");
  ASSERT_TRUE(cpu);
  EXPECT_GE(*cpu, 0.0);
  EXPECT_LE(*cpu, 100.0);
  EXPECT_EQ(values.at("cpu.percent").unit, "%");
  const std::optional<double> core = NumberOf(values, "cpu.0.percent");
  ASSERT_TRUE(core) << "the first core";
  EXPECT_GE(*core, 0.0);
  EXPECT_LE(*core, 100.0);

  const std::optional<double> total = NumberOf(values, "mem.total");
  const std::optional<double> used = NumberOf(values, "mem.used");
  // ASSERT ends the test here if either figure is absent, since the lines below dereference both.
  ASSERT_TRUE(total && used);
  EXPECT_GT(*total, 0.0);
  EXPECT_LE(*used, *total);
  EXPECT_EQ(values.at("mem.total").unit, "B");

  int drives = 0;
  for (const auto& [name, value] : values) {
    if (name.starts_with("fs.") && name.ends_with(".total")) {
      ++drives;
      // The length check leaves room for just two characters between the dots: fs.D:.total has 11
      // characters and passes, while a four-letter name in that place would make 13 and fail.
      EXPECT_EQ(name.size(), std::string("fs.C:.total").size()) << name;
      EXPECT_GT(NumberOf(values, name).value_or(0), 0.0) << name;
    }
    if (name.starts_with("wifi.")) {
      // Signal strength is in dBm, and any other wifi figure must be a percentage.
      EXPECT_TRUE(value.unit == (name.ends_with(".signal") ? "dBm" : "%")) << name;
    }
    if (name.starts_with("net.") && (name.ends_with(".rx") || name.ends_with(".tx"))) {
      EXPECT_GE(NumberOf(values, name).value_or(0), 0.0) << name;
      EXPECT_EQ(value.unit, "B/s") << name;
    }
  }
  EXPECT_GE(drives, 1);

  EXPECT_GT(NumberOf(values, "uptime").value_or(0), 0.0);
  ASSERT_TRUE(values.count("host.name"));
  const std::string* host = std::get_if<std::string>(&values.at("host.name").data);
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(host->empty());
  // This very program is among the processes, and holds memory.
  EXPECT_GE(NumberOf(values, "proc.count").value_or(0), 1.0);
  ASSERT_TRUE(values.count("proc.mem.1.name"));
  EXPECT_TRUE(std::holds_alternative<std::string>(values.at("proc.mem.1.name").data));
  EXPECT_GT(NumberOf(values, "proc.mem.1.bytes").value_or(0), 0.0);
  ASSERT_TRUE(values.count("proc.cpu.1.percent"));
  EXPECT_EQ(values.at("proc.cpu.1.percent").unit, "%");
  ASSERT_TRUE(values.count("net.all.rx"));
  ASSERT_TRUE(values.count("cpu.clock"));
  EXPECT_EQ(values.at("cpu.clock").unit, "MHz");
  // These two names must exist on Windows and yet hold no value. The ASSERT comes first because
  // at() throws for an absent name.
  for (const char* name : {"load.1", "swap.percent"}) {
    ASSERT_TRUE(values.count(name)) << name;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(values.at(name).data)) << name;
  }
}

}  // namespace
