// Shared ground of the object API tests: a clean bus around every test, the panel and registry
// brought back to empty afterwards, and readings of what went over the wire.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "klav.h"
#include "sim/panel.h"
#include "sim/sim.h"
#include "tests/unit/test_kit.h"

namespace api_test {

using namespace testkit;

inline constexpr std::uint16_t kVendor = 0x7E1A;
inline constexpr std::uint16_t kVendorQor = 0x5C3F;
inline constexpr std::uint16_t kProductK915 = 0x3C52;
inline constexpr std::uint16_t kProductUnlisted = 0x2B41;
inline constexpr std::uint32_t kDynamicFirmware = 24;
inline constexpr std::uint32_t kStaticFirmware = 23;
inline constexpr std::size_t kDataReportSize = 1024;

// The registry and the open panel are process-wide: both are emptied before the bus is reset,
// which would otherwise take a still open handle away from under them.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    sim::Reset();
  }
  void TearDown() override { ResetProcessState(); }

  static void ResetProcessState() {
    KLAV_CloseDevice();
    CloseDevice_K915();
  }

  // Attaches a panel and registers it through KLAV_InitDevice; the log starts afterwards.
  sim::AttachedPanel InitPanel(std::uint16_t vendorId = kVendor,
                               std::uint16_t productId = kProductK915,
                               std::uint32_t infoWord = kDynamicFirmware) {
    sim::AttachedPanel attached = sim::AttachPanel(vendorId, productId);
    attached.panel->infoWord = infoWord;
    std::uint32_t count = 0;
    EXPECT_EQ(KLAV_InitDevice(&count), Success);
    EXPECT_EQ(count, 1u);
    sim::ClearLog();
    return attached;
  }
};

template <typename Param>
class ApiParamTest : public ApiTest, public ::testing::WithParamInterface<Param> {};

// Command numbers of the output reports the panel accepted, in order; failed attempts are left
// out so that retries do not show.
inline Bytes SentCommands() {
  Bytes numbers;
  for (const sim::Call& call : sim::Calls(sim::Op::SetOutputReport)) {
    EXPECT_EQ(call.data.size(), kCommandReportSize);
    if (call.result == 1 && call.data.size() == kCommandReportSize)
      numbers.push_back(call.data[kCommandNumberByte]);
  }
  return numbers;
}

// The sync-mode command for a two-digit mode.
inline Bytes SyncModeReport(std::string_view digits) {
  return CommandReport(0x3A, 55, BytesOfText("55AASETSYNCMODE" + std::string(digits) + "5AA5"));
}

}  // namespace api_test
