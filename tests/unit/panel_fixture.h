// Shared ground of the panel link tests: a clean bus and no panel open around every test, and
// the output reports as the simulated panel received them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exports/klav.h"
#include "sim/panel.h"
#include "sim/sim.h"

namespace panel_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kReportBytes = 64;

// The panel state is process-wide: a panel left open would leak into the next test. The close
// comes before the bus reset, which would otherwise take the handle away from under it.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseDevice_K915();
    sim::Reset();
  }
  void TearDown() override {
    CloseDevice_K915();
    sim::Reset();
  }

  // Attaches a panel and opens it; the log then starts after the opening.
  sim::AttachedPanel OpenPanel(std::uint16_t vendorId = 0x7E1A, std::uint16_t productId = 0x3C52) {
    sim::AttachedPanel attached = sim::AttachPanel(vendorId, productId);
    EXPECT_EQ(InitDevice_K915(), 1);
    sim::ClearLog();
    return attached;
  }
};

template <typename Param>
class PanelParamTest : public PanelTest, public ::testing::WithParamInterface<Param> {};

// Gives each case of a table its name in the test list.
inline constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// A command's output report: report ID, magic, number, a zero byte, the length field least
// significant byte first, then the payload and zero to the end.
inline Bytes CommandReport(std::uint8_t number, std::uint32_t lengthField, const Bytes& payload) {
  Bytes report(kReportBytes, 0);
  const std::uint8_t header[] = {0x01,
                                 0x6B,
                                 0x5A,
                                 number,
                                 0x00,
                                 static_cast<std::uint8_t>(lengthField),
                                 static_cast<std::uint8_t>(lengthField >> 8),
                                 static_cast<std::uint8_t>(lengthField >> 16),
                                 static_cast<std::uint8_t>(lengthField >> 24)};
  std::copy(std::begin(header), std::end(header), report.begin());
  std::copy(payload.begin(), payload.end(), report.begin() + std::size(header));
  return report;
}

inline Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// The bytes of every output report sent since the log was last cleared.
inline std::vector<Bytes> SentReports() {
  std::vector<Bytes> reports;
  for (const sim::Call& call : sim::Calls(sim::Op::SetOutputReport)) {
    EXPECT_EQ(call.a, kReportBytes);
    reports.push_back(call.data);
  }
  return reports;
}

// The logged operations among `ops`, in the order they were called.
inline std::vector<sim::Op> OpSequence(std::initializer_list<sim::Op> ops) {
  std::vector<sim::Op> sequence;
  for (const sim::Call& call : sim::Log())
    if (std::find(ops.begin(), ops.end(), call.op) != ops.end()) sequence.push_back(call.op);
  return sequence;
}

// The one file handle left open on the bus.
inline platform::HANDLE OnlyOpenFile() {
  std::vector<platform::HANDLE> files = sim::OpenFiles();
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? nullptr : files.front();
}

// The interface path that the open yielding `handle` was made on.
inline std::u16string PathOpenedAs(platform::HANDLE handle) {
  for (const sim::Call& call : sim::Calls(sim::Op::CreateFile))
    if (call.result == reinterpret_cast<std::int64_t>(handle)) return call.path;
  return {};
}

}  // namespace panel_test
