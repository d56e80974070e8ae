// NVIDIA's cards through the stand-in NVML the tests build, opened by the same code that opens
// the driver's library: its cards in PCI order, "not supported" as no name, no card and no
// library as no gpu names.
#include <gtest/gtest.h>

#include <cstdlib>

#include "show/values/values.h"
#include "tests/values/value_checks.h"

namespace {

using fixture::NamesStarting;
using fixture::NumberOf;
using fixture::TextOf;

void Choose(const char* mode) {
#ifdef _WIN32
  _putenv_s("KLAV_NVML_STANDIN", mode);
#else
  setenv("KLAV_NVML_STANDIN", mode, 1);
#endif
}

// One sample of the GPU figures alone, from a fresh SystemValues that opens the library anew.
show::Values SampleGpus() {
  show::SystemValues system(std::filesystem::temp_directory_path() / "klav-no-such-root");
  return system.Sample(std::chrono::steady_clock::now(),
                       show::ValueRequest::Only({"gpu.*.name", "temp.gpu"}));
}

bool LibraryAbsent() {
  return std::getenv("KLAV_NVML_ABSENT") != nullptr;
}

TEST(Nvml, TheCardsAreNumberedByTheirBusAndGiveWhatTheyAnswer) {
  Choose("cards");
  const show::Values values = SampleGpus();
  if (LibraryAbsent()) {
    EXPECT_TRUE(NamesStarting(values, "gpu.").empty()) << "no library, no cards";
    return;
  }
  const std::string celsius =
      "\xC2\xB0"
      "C";
  EXPECT_EQ(TextOf(values, "gpu.0.name"), "Stand-in Card A");
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.percent", "%"), 37.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.temp", celsius), 64.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "temp.gpu", celsius), 64.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.mem.total", "B"), 8.0 * (1 << 30));
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.mem.used", "B"), 2.0 * (1 << 30));
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.mem.percent", "%"), 25.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.clock", "MHz"), 1800.0);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.power", "W"), 215.5);
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.0.fan", "%"), 45.0);
  EXPECT_EQ(TextOf(values, "gpu.1.name"), "Stand-in Card B");
  EXPECT_DOUBLE_EQ(NumberOf(values, "gpu.1.percent", "%"), 3.0);
  EXPECT_FALSE(values.count("gpu.1.fan") || values.count("gpu.1.power")) << "not supported";
  EXPECT_EQ(NamesStarting(values, "gpu.").size(), 16u);
}

TEST(Nvml, NoCardOrNoDriverGivesNoGpuNames) {
  for (const char* mode : {"none", "no driver"}) {
    Choose(mode);
    const show::Values values = SampleGpus();
    EXPECT_TRUE(NamesStarting(values, "gpu.").empty()) << mode;
    EXPECT_FALSE(values.count("temp.gpu")) << mode;
  }
}

}  // namespace
