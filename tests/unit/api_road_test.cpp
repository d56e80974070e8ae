// A picture's road through the object API, from opening the panel to closing it, as the panel
// and the platform see it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "klav.h"
#include "tests/unit/api_fixture.h"

namespace api_test {
namespace {

// The step's trace and reports; the log then starts afresh for the next step.
struct Step {
  // Order of events, including replies, data writes and sleeps, named by command number only.
  Trace trace;
  // Full bytes of the command reports, which the trace can't check; the picture's data writes show
  // up only in the trace.
  std::vector<Bytes> reports;
};
// Both readings are taken before ClearLog empties the log they come from. Passing false leaves
// platform calls such as HidD_GetAttributes out of the trace.
Step TakeStep(bool withHandleCalls = true) {
  Step step{WireTrace(withHandleCalls), OutputReports()};
  sim::ClearLog();
  return step;
}

// Least significant byte first: 2500 is 0x09C4 and becomes C4 09 00 00.
Bytes Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

struct RoadCase {
  const char* name;
  std::uint32_t direction;
  std::string fileName;
};

// The upload call is the same for every case, so the expected file name can only follow from the
// direction set on the panel.
class ApiRoad : public ApiParamTest<RoadCase> {};

// The steps build on each other: each starts from the state the previous one left, so a failed
// call ends the test through ASSERT_EQ.
TEST_P(ApiRoad, PictureGoesFromInitToCloseWithExactlyTheseReports) {
  const RoadCase& road = GetParam();
  auto [index, panel] = sim::AttachPanel();
  panel->direction = road.direction;
  Bytes picture(2500);
  // The pattern wraps at 256: byte 37 is 259 cut down to 3.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
  const auto size = static_cast<std::uint32_t>(picture.size());
  // Each of the four steps sends this same query once.
  const Bytes deviceInfo = CommandReport(0x14, 4, {0, 0, 0, 0});

  std::uint32_t count = 0;
  ASSERT_EQ(KLAV_InitDevice(&count), Success);
  EXPECT_EQ(count, 1u);
  // The search's own platform calls belong to the HID layer; the panel sees one query.
  Step init = TakeStep(false);
  EXPECT_EQ(init.trace, (Trace{"command 14", "reply 15"}));
  EXPECT_EQ(init.reports, (std::vector<Bytes>{deviceInfo}));

  ASSERT_EQ(KLAV_SwitchMode_Dynamic(0), Success);
  Step dynamic = TakeStep();
  EXPECT_EQ(dynamic.trace,
            (Trace{"HidD_GetAttributes", "command 14", "reply 15", "command 3A", "command 50"}));
  EXPECT_EQ(dynamic.reports,
            (std::vector<Bytes>{deviceInfo, SyncModeReport("02"),
                                CommandReport(0x50, 19, {0x07, 0x00, 0x01, 0x01})}));

  ASSERT_EQ(KLAV_UploadImage_Dynamic(picture.data(), size, 0), Success);
  Step upload = TakeStep();
  // 2500 bytes at 1024 a report make three data entries: 1024, 1024 and 452. Query 52 is answered
  // before command 20 carries the file name.
  EXPECT_EQ(upload.trace, (Trace{"HidD_GetAttributes", "command 14", "reply 15", "command 52",
                                 "reply 53", "command 20", "sleep 1", "command 22", "data", "data",
                                 "data", "command 26", "sleep 1", "sleep 50"}));
  // Four size bytes and a 14-character name give command 20 a count of 18.
  Bytes header = Le32(size);
  header.insert(header.end(), road.fileName.begin(), road.fileName.end());
  EXPECT_EQ(
      upload.reports,
      (std::vector<Bytes>{deviceInfo, CommandReport(0x52, 1, {0x07}),
                          CommandReport(0x20, static_cast<std::uint32_t>(header.size()), header),
                          CommandReport(0x22, size, {}), CommandReport(0x26, 0, {})}));
  // Comparing the whole map also shows that no second file was stored.
  EXPECT_EQ(panel->storage, (std::map<std::string, Bytes>{{road.fileName, picture}}));

  ASSERT_EQ(KLAV_CloseDevice(), Success);
  Step close = TakeStep();
  // Commands 50 and 3A need the open handle, so CloseHandle comes last.
  EXPECT_EQ(close.trace, (Trace{"HidD_GetAttributes", "command 50", "command 14", "reply 15",
                                "command 3A", "CancelIo", "HidD_FlushQueue", "CloseHandle"}));
  EXPECT_EQ(close.reports,
            (std::vector<Bytes>{CommandReport(0x50, 19, {0x01, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0x01}),
                                deviceInfo, SyncModeReport("00")}));
  EXPECT_TRUE(sim::OpenFiles().empty());
  EXPECT_EQ(panel->syncMode, 0u);
  EXPECT_EQ(panel->displayMode, sim::DisplayMode::Image);
}

// Opposite directions share a name: 0 and 180 give R0, 90 and 270 give R1.
INSTANTIATE_TEST_SUITE_P(Directions, ApiRoad,
                         ::testing::Values(RoadCase{"Upright", 0, "M7-S0-O-R0.png"},
                                           RoadCase{"Sideways", 90, "M7-S0-O-R1.png"},
                                           RoadCase{"UpsideDown", 180, "M7-S0-O-R0.png"},
                                           RoadCase{"SidewaysBack", 270, "M7-S0-O-R1.png"}),
                         kCaseName);

}  // namespace
}  // namespace api_test
