/*
 * Holds the pass and fail counts for the whole test program and the helpers its groups share.
 * Check prints and counts without stopping the caller, and Summary turns the counts into the
 * closing line and the verdict. The panel helpers read the simulated device's state or the reports
 * it received, so they judge what arrived and not what an export claimed.
 */
#include "tests/vm/vm_kit.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "panel/wire.h"

namespace vm {

namespace {

// Plain ints without a lock: call Check from the main thread, and let helper threads leave their
// results in variables.
int gPassed = 0;
int gFailed = 0;

}  // namespace

void Check(bool ok, const std::string& what) {
  // Each check by name, so that the log shows what ran on which road.
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  ++(ok ? gPassed : gFailed);
}

bool Summary() {
  std::printf("%d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0;
}

// The same size and seed give the same bytes on every run. Seed 1 becomes 1103527590, whose bits
// 16 to 23 make the first byte 0xC6.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

std::uint32_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - since)
                                        .count());
}

std::vector<std::uint8_t> Commands(DeviceEnd& panel) {
  std::vector<std::uint8_t> commands;
  // Byte 0 is the report ID, so a command's number sits one byte further on. A report of another
  // size is named by its ID.
  for (const auto& report : panel.Outputs())
    commands.push_back(report.size() == panel::kReportSize ? report[1 + panel::kNumberOffset]
                                                           : report[0]);
  return commands;
}

bool EndsWithUpload(const std::vector<std::uint8_t>& commands, std::uint32_t size) {
  // Rounds up for the partly filled last report: at 1023 bytes each, 40'000 bytes take 40.
  std::size_t data = (size + panel::kDataPerReport - 1) / panel::kDataPerReport;
  std::vector<std::uint8_t> expected = {panel::kCommandFileHeader, panel::kCommandTransferStart};
  expected.insert(expected.end(), data, panel::kDataReportId);
  expected.push_back(panel::kCommandTransferEnd);
  // The size test comes first, since the subtraction would otherwise step before the beginning.
  return commands.size() >= expected.size() &&
         std::equal(expected.begin(), expected.end(), commands.end() - expected.size());
}

bool Stores(DeviceEnd& panel, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  return Eventually([&] {
    return Panel(panel, [&](sim::PanelDevice& p) {
      auto it = p.storage.find(name);
      return it != p.storage.end() && it->second == bytes;
    });
  });
}

// The storedFiles counter is left alone, so a caller that counts stored files must take its own
// starting value.
void ResetPanel(DeviceEnd& panel) {
  Panel(panel, [](sim::PanelDevice& p) {
    p.storage.clear();
    p.direction = 0;
    p.syncMode = 0;
    p.displayMode = sim::DisplayMode::Image;
    return 0;
  });
  panel.ClearOutputs();
}

std::u16string WideString(int (*get)(void*, void*, std::uint32_t), void* device, int& result) {
  char16_t text[128] = {};
  // The size is in bytes, 256 for 128 characters. The zeroed buffer reads as an empty string if
  // nothing is written.
  result = get(device, text, sizeof text);
  return text;
}

// Waits for the command to end. Returns -1 when the pipe cannot be opened or the shell does not
// exit normally.
int Klavctl(const std::string& klavctl, const std::string& arguments, std::string& out) {
  out.clear();
  FILE* pipe = popen((klavctl + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vm
