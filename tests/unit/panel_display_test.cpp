// The display commands as output reports on the wire.
#include <functional>

#include "panel/transport.h"
#include "tests/unit/panel_fixture.h"

namespace panel_test {
namespace {

// Yields 1, 2, 3 and so on, so for the lengths used here no byte is zero and a payload byte cannot
// be mistaken for cleared space; a count of 46 ends in 0x2E.
Bytes Counting(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  return bytes;
}

struct FrameCase {
  const char* name;
  std::function<int()> send;
  Bytes report;
};

class PanelWireFrame : public PanelParamTest<FrameCase> {};

// Each command follows a frame full of 0xFF, so any byte it failed to clear would show.
TEST_P(PanelWireFrame, SendsExactlyItsReport) {
  OpenPanel();
  const Bytes filler(55, 0xFF);
  ASSERT_EQ(panel::SendCommand(panel::gPanelState, 0x26, 0xFFFFFFFF, filler.data(), 55), 1);
  sim::ClearLog();

  EXPECT_EQ(GetParam().send(), 1);
  EXPECT_EQ(OutputReports(), std::vector<Bytes>{GetParam().report});
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelWireFrame,
    ::testing::Values(
        FrameCase{"SyncMode0", [] { return SetSyncMode(0); },
                  CommandReport(0x3A, 55, BytesOfText("55AASETSYNCMODE005AA5"))},
        FrameCase{"SyncMode2", [] { return SetSyncMode(2); },
                  CommandReport(0x3A, 55, BytesOfText("55AASETSYNCMODE025AA5"))},
        FrameCase{"SyncMode99", [] { return SetSyncMode(99); },
                  CommandReport(0x3A, 55, BytesOfText("55AASETSYNCMODE995AA5"))},
        FrameCase{"Direction270", [] { return SetLcmDir(270); },
                  Bytes{0x01, 0x6B, 0x5A, 0x1A, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0E, 0x01, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00}},
        FrameCase{"Direction0", [] { return SetLcmDir(0); }, CommandReport(0x1A, 4, {0, 0, 0, 0})},
        FrameCase{"HostMessage46",
                  [] {
                    const Bytes message = Counting(46);
                    return SendHostMsg(message.data(), 46);
                  },
                  CommandReport(0x3A, 55, Counting(46))},
        FrameCase{"HostMessage1",
                  [] {
                    const std::uint8_t message[] = {0xC3};
                    return SendHostMsg(message, 1);
                  },
                  CommandReport(0x3A, 55, {0xC3})},
        FrameCase{"HostMessageEmpty", [] { return SendHostMsg(nullptr, 0); },
                  CommandReport(0x3A, 55, {})},
        FrameCase{"SwitchDynamic", [] { return SwitchMode_Dynamic(); },
                  CommandReport(0x50, 19, {0x07, 0x00, 0x01, 0x01})},
        FrameCase{"SwitchImage0", [] { return SwitchMode_Image(0); },
                  CommandReport(0x50, 19, {0x01, 0x00, 0x08, 0x01})},
        FrameCase{"SwitchImage7", [] { return SwitchMode_Image(7); },
                  CommandReport(0x50, 19, {0x01, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0x01})},
        FrameCase{"DisplayModeQuery",
                  [] {
                    std::uint8_t first, second, third, area[16];
                    return GetDisplayMode(0x07, &first, &second, &third, area);
                  },
                  CommandReport(0x52, 1, {0x07})},
        FrameCase{"DeviceInfoQuery",
                  [] {
                    std::uint32_t w[5];
                    return GetDeviceInfo(&w[0], &w[1], &w[2], &w[3], &w[4]);
                  },
                  CommandReport(0x14, 4, {0, 0, 0, 0})},
        FrameCase{"SmallFrameAfterFullOne",
                  [] {
                    const std::uint8_t payload[] = {0x01, 0x02, 0x03, 0x04};
                    return panel::SendCommand(panel::gPanelState, 0x1A, 4, payload, 4);
                  },
                  CommandReport(0x1A, 4, {0x01, 0x02, 0x03, 0x04})}),
    kCaseName);

struct RefusedCase {
  const char* name;
  std::function<int()> send;
};

class PanelRefusedCommand : public PanelParamTest<RefusedCase> {};

TEST_P(PanelRefusedCommand, AnswersZeroAndSendsNothing) {
  // The panel is open and the log emptied, so a zero answer comes from the argument, and the empty
  // log shows that no platform call was made.
  OpenPanel();
  EXPECT_EQ(GetParam().send(), 0);
  EXPECT_TRUE(sim::Log().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelRefusedCommand,
    ::testing::Values(RefusedCase{"SyncMode100", [] { return SetSyncMode(100); }},
                      RefusedCase{"SyncModeMinus1", [] { return SetSyncMode(-1); }},
                      RefusedCase{"Direction45", [] { return SetLcmDir(45); }},
                      RefusedCase{"DirectionMinus90", [] { return SetLcmDir(-90); }},
                      RefusedCase{"Direction360", [] { return SetLcmDir(360); }},
                      RefusedCase{"HostMessage47",
                                  [] {
                                    const Bytes message = Counting(47);
                                    return SendHostMsg(message.data(), 47);
                                  }},
                      RefusedCase{"SwitchImage8", [] { return SwitchMode_Image(8); }},
                      RefusedCase{"SwitchImageMinus1", [] { return SwitchMode_Image(-1); }},
                      RefusedCase{"Payload56",
                                  [] {
                                    const Bytes payload(56, 0x11);
                                    return panel::SendCommand(panel::gPanelState, 0x3A, 55,
                                                              payload.data(), 56);
                                  }}),
    kCaseName);

}  // namespace
}  // namespace panel_test
