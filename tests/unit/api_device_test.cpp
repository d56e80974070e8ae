// The panel device object's operations beyond their check order: what they report, what they
// send, and how Close leaves the handle.
#include <cstdint>
#include <vector>

#include "api/klav_device.h"
#include "klav.h"
#include "tests/unit/api_fixture.h"

namespace api_test {
namespace {

using Fields = std::vector<std::int32_t>;

// The limit starts zeroed and the check is an EXPECT, because ASSERT cannot be used in a function
// that returns a value. A failed call therefore fails the test here and still hands its fields to
// the caller's comparison.
Fields ImageLimitNow() {
  ImageLimit limit{};
  EXPECT_EQ(KLAV_GetImageLimit(&limit, 0), Success);
  return {limit.width, limit.height, limit.limitA, limit.limitB};
}

Fields VideoLimitNow() {
  VideoLimit limit{};
  EXPECT_EQ(KLAV_GetVideoLimit(&limit, 0), Success);
  return {limit.width, limit.height, limit.limitA};
}

// The limits keep the last size they learnt from a direction, each in its own field.
TEST_F(ApiTest, LimitsFollowTheDirectionAndKeepTheirSizeOtherwise) {
  // The returned panel is the live simulated one, so writing its direction changes what the next
  // reading through the API finds.
  auto [index, panel] = InitPanel();
  panel->direction = 0;
  EXPECT_EQ(VideoLimitNow(), (Fields{240, 320, 0x100000}));
  panel->direction = 90;
  EXPECT_EQ(ImageLimitNow(), (Fields{320, 240, 0x300000, 32}));
  // 45 is no screen direction, so the reading succeeds but brings no new size. The image limit
  // answers with 320 by 240 from the reading at 90. The video limit was last asked at 0 and still
  // answers 240 by 320, which one shared size could not produce.
  panel->direction = 45;
  EXPECT_EQ(ImageLimitNow(), (Fields{320, 240, 0x300000, 32}));
  EXPECT_EQ(VideoLimitNow(), (Fields{240, 320, 0x100000}));
  panel->direction = 270;
  EXPECT_EQ(VideoLimitNow(), (Fields{320, 240, 0x100000}));
  // A failed reading answers Failure and teaches the limits nothing: they keep 320 by 240.
  panel->replyFault = sim::ReplyFault::NoReply;
  // The values 1, 2, 3 differ from every real limit, so they show that a failed call writes
  // nothing into the caller's struct.
  VideoLimit untouched{1, 2, 3};
  EXPECT_EQ(KLAV_GetVideoLimit(&untouched, 0), Failure);
  EXPECT_EQ((Fields{untouched.width, untouched.height, untouched.limitA}), (Fields{1, 2, 3}));
  panel->replyFault = sim::ReplyFault::None;
  // With the fault gone, 45 again gives a reading without a size, so the answer exposes what was
  // kept: 320 by 240, learnt at 270 before the failure.
  panel->direction = 45;
  EXPECT_EQ(VideoLimitNow(), (Fields{320, 240, 0x100000}));
}

struct DirectionCase {
  const char* name;
  std::uint32_t direction;
  std::int32_t reported;
};

class ApiScreenInfo : public ApiParamTest<DirectionCase> {};

// Unlike the limits, the screen size does not swap its sides at 90 or 270. It stays 240 by 320 and
// only the direction field follows the panel; the list of four directions is the same in every
// case.
TEST_P(ApiScreenInfo, KeepsTheUprightSize) {
  auto [index, panel] = InitPanel();
  panel->direction = GetParam().direction;
  ScreenInfo info{};
  ASSERT_EQ(KLAV_GetScreenInfo(&info, 0), Success);
  EXPECT_EQ((Fields{info.width, info.height, info.direction, info.directions[0], info.directions[1],
                    info.directions[2], info.directions[3]}),
            (Fields{240, 320, GetParam().reported, 0, 90, 180, 270}));
}

INSTANTIATE_TEST_SUITE_P(Directions, ApiScreenInfo,
                         ::testing::Values(DirectionCase{"D0", 0, 0}, DirectionCase{"D90", 90, 90},
                                           DirectionCase{"D180", 180, 180},
                                           DirectionCase{"D270", 270, 270}),
                         kCaseName);

enum class CloseFault {
  None,
  NoReply,
  SwitchFails,
  CancelIoFails,
  FlushFails,
  CloseHandleFails,
  GuardFails,
};

// The sync mode is the one the panel is in before Close. The commands are those the panel
// accepted, in order, so a command whose attempts all fail is missing from the list.
struct CloseCase {
  const char* name;
  std::uint32_t syncMode;
  CloseFault fault;
  ErrorCode code;
  Bytes commands;
  bool handleKept;
};

// Close's own answer, which KLAV_CloseDevice passes on.
class ApiClose : public ApiParamTest<CloseCase> {};

TEST_P(ApiClose, ClosesTheHandleWhateverTheCommandsAnswered) {
  const CloseCase& c = GetParam();
  auto [index, panel] = InitPanel();
  panel->syncMode = c.syncMode;
  // The fault is armed only after InitPanel, so that opening and registering succeed and Close
  // alone meets it.
  switch (c.fault) {
    case CloseFault::None:
      break;
    case CloseFault::NoReply:
      panel->replyFault = sim::ReplyFault::NoReply;
      break;
    case CloseFault::SwitchFails:
      // The first attempt and every retry of the image-mode switch.
      sim::FailNext(sim::Op::SetOutputReport, 11);
      break;
    case CloseFault::CancelIoFails:
      sim::FailNext(sim::Op::CancelIo);
      break;
    case CloseFault::FlushFails:
      sim::FailNext(sim::Op::FlushQueue);
      break;
    case CloseFault::CloseHandleFails:
      sim::FailNext(sim::Op::CloseHandle);
      break;
    case CloseFault::GuardFails:
      sim::InterfaceAt(index).attributesFail = true;
      break;
  }
  // One open handle must be there beforehand, or the count after Close would prove nothing.
  ASSERT_EQ(sim::OpenFiles().size(), 1u);

  // Calling the object directly leaves the registry entry in place. That is why index 0 still
  // leads to the object further down and answers DeviceNotFound, where a removed entry gives
  // InvalidParameter.
  EXPECT_EQ(gPanelDevice.Close(), c.code);
  EXPECT_EQ(SentCommands(), c.commands);
  // SentCommands compares command numbers only, so this loop checks the payload too: an accepted
  // sync-mode command must ask for mode 00.
  for (const sim::Call& call : sim::Calls(sim::Op::SetOutputReport)) {
    if (call.result == 1 && call.data[kCommandNumberByte] == 0x3A) {
      EXPECT_EQ(call.data, SyncModeReport("00"));
    }
  }
  EXPECT_EQ(sim::OpenFiles().size(), c.handleKept ? 1u : 0u);

  // A closed handle is never used again; a kept one still leads to the panel.
  sim::ClearLog();
  ImageLimit limit{};
  EXPECT_EQ(KLAV_GetImageLimit(&limit, 0), c.handleKept ? Success : DeviceNotFound);
  // DeviceNotFound has to come from the object's own state: the log was cleared after Close, so
  // even one platform call on the old handle would show.
  if (!c.handleKept) {
    EXPECT_TRUE(sim::Log().empty());
  }
}

constexpr std::uint8_t kInfo = 0x14, kSync = 0x3A, kSwitch = 0x50;

// The reading (0x14) decides whether the sync-mode command follows. Mode 1 read successfully is
// left alone, while mode 1 that could not be read gets the command like modes 0 and 2. A failing
// step does not stop the later ones, and only a failing CloseHandle keeps the handle.
INSTANTIATE_TEST_SUITE_P(
    Faults, ApiClose,
    ::testing::Values(
        CloseCase{"Sync0", 0, CloseFault::None, Success, {kSwitch, kInfo, kSync}, false},
        CloseCase{"Sync2", 2, CloseFault::None, Success, {kSwitch, kInfo, kSync}, false},
        CloseCase{"Sync1KeepsItsSyncMode", 1, CloseFault::None, Success, {kSwitch, kInfo}, false},
        CloseCase{"ReadingFails", 1, CloseFault::NoReply, Success, {kSwitch, kInfo, kSync}, false},
        CloseCase{"SwitchFails", 2, CloseFault::SwitchFails, Failure, {kInfo, kSync}, false},
        CloseCase{
            "CancelIoFails", 2, CloseFault::CancelIoFails, Failure, {kSwitch, kInfo, kSync}, false},
        CloseCase{"FlushFails", 2, CloseFault::FlushFails, Failure, {kSwitch, kInfo, kSync}, false},
        CloseCase{"CloseHandleFails",
                  2,
                  CloseFault::CloseHandleFails,
                  Failure,
                  {kSwitch, kInfo, kSync},
                  true},
        // Nothing is said to a device that may not be the panel, but its handle is given back.
        CloseCase{"GuardFails", 2, CloseFault::GuardFails, DeviceNotFound, {}, false}),
    kCaseName);

TEST_F(ApiTest, CloseDevicePassesOnAFailedCloseAndThenFindsNothing) {
  InitPanel();
  // Eleven failures use up the first attempt and all ten retries of the image-mode switch, so
  // Close reports Failure although the handle is closed.
  sim::FailNext(sim::Op::SetOutputReport, 11);
  EXPECT_EQ(KLAV_CloseDevice(), Failure);
  EXPECT_TRUE(sim::OpenFiles().empty());
  sim::ClearLog();
  // The failed close has already emptied the registry, so the second one is refused without a
  // platform call.
  EXPECT_EQ(KLAV_CloseDevice(), DeviceNotFound);
  EXPECT_TRUE(sim::Log().empty());
  // The object keeps its identity, but the registry no longer leads to it.
  PanelDeviceInfo info{};
  EXPECT_EQ(KLAV_GetDeviceInfo(&info, 0), InvalidParameter);
}

// After a Failure of KLAV_CloseDevice a host identifies the panel again and closes it again: the
// search gives back the handle that stayed open, and the second close completes.
TEST_F(ApiTest, FailedCloseDeviceIsMendedByInitAndCloseAgain) {
  auto [index, panel] = InitPanel();
  // Dynamic mode gives the closes something to undo, which the last two checks look for on the
  // panel.
  ASSERT_EQ(KLAV_SwitchMode_Dynamic(0), Success);
  sim::FailNext(sim::Op::CloseHandle);
  ASSERT_EQ(KLAV_CloseDevice(), Failure);
  ASSERT_EQ(sim::OpenFiles().size(), 1u);

  std::uint32_t count = 0;
  ASSERT_EQ(KLAV_InitDevice(&count), Success);
  // Still one handle, not two: had the search left the old one open beside its own, the count
  // would show it.
  EXPECT_EQ(sim::OpenFiles().size(), 1u);
  EXPECT_EQ(KLAV_CloseDevice(), Success);
  EXPECT_TRUE(sim::OpenFiles().empty());
  EXPECT_EQ(panel->displayMode, sim::DisplayMode::Image);
  EXPECT_EQ(panel->syncMode, 0u);
}

struct AngleCase {
  const char* name;
  std::int32_t angle;
  Bytes bytes;
};

class ApiSetDirection : public ApiParamTest<AngleCase> {};

TEST_P(ApiSetDirection, SendsTheAngleLeastSignificantByteFirst) {
  auto [index, panel] = InitPanel();
  panel->syncMode = 2;
  ASSERT_EQ(KLAV_SetDirection(GetParam().angle, 0), Success);
  // Other commands may go out before the direction command, so only the last report is compared.
  // The check for an empty list must come first, since back() on an empty vector is undefined.
  std::vector<sim::Call> reports = sim::Calls(sim::Op::SetOutputReport);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().data, CommandReport(0x1A, 4, GetParam().bytes));
  EXPECT_EQ(panel->direction, static_cast<std::uint32_t>(GetParam().angle));
}

// 270 is 0x010E and goes out as 0E 01 00 00. It is the only angle here that needs a second byte,
// so it is the one that proves the byte order.
INSTANTIATE_TEST_SUITE_P(Angles, ApiSetDirection,
                         ::testing::Values(AngleCase{"A90", 90, {0x5A, 0x00, 0x00, 0x00}},
                                           AngleCase{"A270", 270, {0x0E, 0x01, 0x00, 0x00}},
                                           AngleCase{"A0", 0, {0x00, 0x00, 0x00, 0x00}}),
                         kCaseName);

struct SyncCase {
  const char* name;
  std::uint32_t panelMode;
  std::int32_t reported;
};

class ApiSyncMode : public ApiParamTest<SyncCase> {};

TEST_P(ApiSyncMode, ReportsThePanelsMode) {
  auto [index, panel] = InitPanel();
  panel->syncMode = GetParam().panelMode;
  // No case expects -1, so a call that reports Success without writing the mode is caught.
  std::int32_t mode = -1;
  ASSERT_EQ(KLAV_GetSyncMode(&mode, 0), Success);
  EXPECT_EQ(mode, GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(Modes, ApiSyncMode,
                         ::testing::Values(SyncCase{"Mode1", 1, 1}, SyncCase{"Mode2", 2, 2}),
                         kCaseName);

// A null pointer is refused before anything reaches the panel, and the registry stays as it was.
TEST_F(ApiTest, NullCountAndNullSyncModeChangeNothing) {
  // The panel is attached but not registered. The refused KLAV_InitDevice must not register it
  // either, which the InvalidParameter from the mode switch confirms.
  sim::AttachPanel();
  EXPECT_EQ(KLAV_InitDevice(nullptr), InvalidParameter);
  EXPECT_TRUE(sim::Log().empty());
  EXPECT_EQ(KLAV_SwitchMode_Dynamic(0), InvalidParameter);

  // The bus is emptied first because InitPanel attaches its own panel and expects a count of
  // exactly one.
  sim::Reset();
  InitPanel();
  EXPECT_EQ(KLAV_InitDevice(nullptr), InvalidParameter);
  EXPECT_EQ(KLAV_GetSyncMode(nullptr, 0), InvalidParameter);
  // The object is asked directly as well, so its own null check is tested and not just the
  // export's.
  EXPECT_EQ(gPanelDevice.GetSyncMode(nullptr), InvalidParameter);
  EXPECT_TRUE(sim::Log().empty());
  ScreenInfo info{};
  // The entry made by InitPanel survived the refused KLAV_InitDevice, so index 0 still works.
  EXPECT_EQ(KLAV_GetScreenInfo(&info, 0), Success);
}

}  // namespace
}  // namespace api_test
