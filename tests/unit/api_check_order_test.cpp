// Every KLAV_* export in every panel state: the answer and the commands that went out. The first
// failing check decides, so each row shows which check comes before which.
#include <cstdint>
#include <cstring>
#include <limits>

#include "klav.h"
#include "tests/unit/api_fixture.h"

namespace api_test {
namespace {

// Runs a table of calls against a simulated panel and compares the answer, the commands sent and
// the platform calls in the log. For a row, Enter brings the panel into a State, Invoke turns the
// Call into one export call and returns an Outcome, and the test body checks that against the
// Case. For a registered panel Enter clears the log last, so what is logged afterwards belongs to
// the call under test. The expected code also selects further checks, so changing it in a row
// changes what else is demanded. A new state needs handling in Enter as well as rows.
enum class State {
  Unregistered,  // a panel is attached, but KLAV_InitDevice has not run
  Sync0,         // registered, dynamic-capable, sync mode 0, showing its own pictures
  Sync1,
  Sync2Image,    // sync mode 2, display mode still the picture mode
  Sync2Dynamic,  // sync mode 2 and dynamic display mode: ready for uploads
  Static,        // not dynamic-capable, otherwise ready for uploads
  StaticClosed,  // as Static, handle closed behind the registry's back
  Closed,        // as Sync2Dynamic, handle closed behind the registry's back
  Swapped,       // as Sync2Dynamic, but the handle now leads to another product
  NoAttributes,  // as Sync2Dynamic, but the attributes query fails
  InfoLost,      // as Sync2Dynamic, but the device-information reply never comes
  DisplayLost,   // as Sync2Dynamic, but the display-mode reply never comes
};

enum class Export {
  InitDevice,
  CloseDevice,
  DeviceInfo,
  ScreenInfo,
  ImageLimit,
  VideoLimit,
  SwitchMode,
  UploadImage,
  UploadVideo,
  SyncMode,
  SetDirection,
};

constexpr std::uint32_t kDataSize = 10;

// The defaults form a call with valid arguments for the first panel, so a row writes out just the
// field it wants to break and a refusal can be put down to it. Invoke ignores the fields an export
// does not take.
struct Call {
  Export what;
  std::uint32_t index = 0;
  bool nullPointer = false;  // the record, count or data pointer
  std::uint32_t size = kDataSize;
  // A ready panel accepts 90, as it does 270; the table expects 45 and -90 to be refused.
  std::int32_t angle = 90;
};

// This is 4294967295, the largest index there is: a check written as index + 1 <= count would wrap
// to 0 and let it through.
constexpr std::uint32_t kHugeIndex = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint16_t kOtherProduct = 0x4D63;

// Command bytes in the form SentCommands reports them. kInfo comes first in many rows because
// those operations start by reading the panel's information; KLAV_CloseDevice starts with kSwitch
// instead.
constexpr std::uint8_t kInfo = 0x14, kDirection = 0x1A, kHeader = 0x20, kStart = 0x22, kEnd = 0x26,
                       kSync = 0x3A, kSwitch = 0x50, kDisplay = 0x52;
// The whole upload, the same for image and video: the two readings, kInfo and kDisplay, and then
// the transfer. A refused upload in the table sends a leading part of this list or nothing.
const Bytes kUpload = {kInfo, kDisplay, kHeader, kStart, kEnd};

struct Case {
  const char* name;
  State state;
  Call call;
  ErrorCode code;
  // The full list in the order sent; empty means that no command may go out.
  Bytes commands;
};

struct Outcome {
  ErrorCode code;
  // Also false for exports that write nothing through a pointer, and when null was passed, since
  // the local record is then not handed over.
  bool recordWritten;
};

// Hands the export a record full of a marker byte, or null, and tells whether it was written.
template <typename Record, typename ExportCall>
Outcome WithRecord(bool null, ExportCall call) {
  // A byte that differs from the marker counts as a write, so a partly filled record is noticed
  // too. A write that happened to leave 0xCC in every byte would not be.
  constexpr std::uint8_t kMarker = 0xCC;
  Record record;
  std::memset(&record, kMarker, sizeof record);
  ErrorCode code = call(null ? nullptr : &record);
  // Both records get the marker over their full size, padding included, so memcmp cannot differ
  // through padding that nobody set.
  Record untouched;
  std::memset(&untouched, kMarker, sizeof untouched);
  return {code, std::memcmp(&record, &untouched, sizeof record) != 0};
}

// Maps a row onto one real call. The pointer and the size vary independently, so a null pointer
// with size 10 and a valid pointer with size 0 can be tested apart.
Outcome Invoke(const Call& c) {
  static const std::uint8_t kData[kDataSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::uint8_t* data = c.nullPointer ? nullptr : kData;
  const bool null = c.nullPointer;
  const std::uint32_t i = c.index;
  switch (c.what) {
    case Export::InitDevice:
      return WithRecord<std::uint32_t>(null, [](std::uint32_t* n) { return KLAV_InitDevice(n); });
    case Export::CloseDevice:
      return {KLAV_CloseDevice(), false};
    case Export::DeviceInfo:
      return WithRecord<PanelDeviceInfo>(
          null, [i](PanelDeviceInfo* r) { return KLAV_GetDeviceInfo(r, i); });
    case Export::ScreenInfo:
      return WithRecord<ScreenInfo>(null, [i](ScreenInfo* r) { return KLAV_GetScreenInfo(r, i); });
    case Export::ImageLimit:
      return WithRecord<ImageLimit>(null, [i](ImageLimit* r) { return KLAV_GetImageLimit(r, i); });
    case Export::VideoLimit:
      return WithRecord<VideoLimit>(null, [i](VideoLimit* r) { return KLAV_GetVideoLimit(r, i); });
    case Export::SwitchMode:
      return {KLAV_SwitchMode_Dynamic(i), false};
    case Export::UploadImage:
      return {KLAV_UploadImage_Dynamic(data, c.size, i), false};
    case Export::UploadVideo:
      return {KLAV_UploadVideo_Dynamic(data, c.size, i), false};
    case Export::SyncMode:
      return WithRecord<std::int32_t>(null,
                                      [i](std::int32_t* m) { return KLAV_GetSyncMode(m, i); });
    case Export::SetDirection:
      return {KLAV_SetDirection(c.angle, i), false};
  }
  // Reached only by a value outside the enumerators, since each of them returns within the switch.
  return {Failure, false};
}

using E = Export;
using S = State;

// The commands show how far a call got, which the code alone does not. UploadImage gives WrongMode
// in both Sync0 and Sync2Image, but after kInfo in the first and after kInfo and kDisplay in the
// second, so the sync mode is checked before the display mode. Rows that break two things at once
// settle the order between checks: in Static, an angle of 45 gives InvalidParameter, not
// NotSupported, so the arguments come first. The rows are chosen pairings of state and export, so
// a change in the check order may need new rows to be seen.
const Case kCases[] = {
    // Nothing registered: the index check refuses every index before anything else.
    {"Unregistered_DeviceInfo", S::Unregistered, {E::DeviceInfo}, InvalidParameter, {}},
    {"Unregistered_ScreenInfo", S::Unregistered, {E::ScreenInfo}, InvalidParameter, {}},
    {"Unregistered_ImageLimit", S::Unregistered, {E::ImageLimit}, InvalidParameter, {}},
    {"Unregistered_VideoLimit", S::Unregistered, {E::VideoLimit}, InvalidParameter, {}},
    {"Unregistered_SwitchMode", S::Unregistered, {E::SwitchMode}, InvalidParameter, {}},
    {"Unregistered_UploadImage", S::Unregistered, {E::UploadImage}, InvalidParameter, {}},
    {"Unregistered_UploadVideo", S::Unregistered, {E::UploadVideo}, InvalidParameter, {}},
    {"Unregistered_SyncMode", S::Unregistered, {E::SyncMode}, InvalidParameter, {}},
    {"Unregistered_SetDirection", S::Unregistered, {E::SetDirection}, InvalidParameter, {}},
    {"Unregistered_CloseDevice", S::Unregistered, {E::CloseDevice}, DeviceNotFound, {}},
    {"Unregistered_InitNullCount",
     S::Unregistered,
     {.what = E::InitDevice, .nullPointer = true},
     InvalidParameter,
     {}},

    // Index, then pointer; the exports add no check of their own beyond these.
    {"Sync0_DeviceInfo", S::Sync0, {E::DeviceInfo}, Success, {}},
    {"Sync0_DeviceInfoIndex1", S::Sync0, {.what = E::DeviceInfo, .index = 1}, InvalidParameter, {}},
    {"Sync0_DeviceInfoNull",
     S::Sync0,
     {.what = E::DeviceInfo, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_ScreenInfo", S::Sync0, {E::ScreenInfo}, Success, {kInfo}},
    {"Sync0_ScreenInfoIndex1", S::Sync0, {.what = E::ScreenInfo, .index = 1}, InvalidParameter, {}},
    {"Sync0_ScreenInfoNull",
     S::Sync0,
     {.what = E::ScreenInfo, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_ImageLimit", S::Sync0, {E::ImageLimit}, Success, {kInfo}},
    {"Sync0_ImageLimitIndex1Null",
     S::Sync0,
     {.what = E::ImageLimit, .index = 1, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_ImageLimitHugeIndex",
     S::Sync0,
     {.what = E::ImageLimit, .index = kHugeIndex},
     InvalidParameter,
     {}},
    {"Sync0_ImageLimitNull",
     S::Sync0,
     {.what = E::ImageLimit, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_VideoLimit", S::Sync0, {E::VideoLimit}, Success, {kInfo}},
    {"Sync0_VideoLimitIndex1", S::Sync0, {.what = E::VideoLimit, .index = 1}, InvalidParameter, {}},
    {"Sync0_VideoLimitNull",
     S::Sync0,
     {.what = E::VideoLimit, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_SwitchMode", S::Sync0, {E::SwitchMode}, Success, {kInfo, kSync, kSwitch}},
    {"Sync0_SwitchModeIndex1", S::Sync0, {.what = E::SwitchMode, .index = 1}, InvalidParameter, {}},
    {"Sync0_UploadImage", S::Sync0, {E::UploadImage}, WrongMode, {kInfo}},
    {"Sync0_UploadImageIndex1",
     S::Sync0,
     {.what = E::UploadImage, .index = 1},
     InvalidParameter,
     {}},
    {"Sync0_UploadImageNullData",
     S::Sync0,
     {.what = E::UploadImage, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_UploadImageSize0", S::Sync0, {.what = E::UploadImage, .size = 0}, InvalidParameter, {}},
    {"Sync0_UploadVideo", S::Sync0, {E::UploadVideo}, WrongMode, {kInfo}},
    {"Sync0_UploadVideoIndex1",
     S::Sync0,
     {.what = E::UploadVideo, .index = 1},
     InvalidParameter,
     {}},
    {"Sync0_UploadVideoNullData",
     S::Sync0,
     {.what = E::UploadVideo, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_UploadVideoSize0", S::Sync0, {.what = E::UploadVideo, .size = 0}, InvalidParameter, {}},
    {"Sync0_SyncMode", S::Sync0, {E::SyncMode}, Success, {kInfo}},
    {"Sync0_SyncModeIndex1", S::Sync0, {.what = E::SyncMode, .index = 1}, InvalidParameter, {}},
    {"Sync0_SyncModeNull",
     S::Sync0,
     {.what = E::SyncMode, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync0_SetDirection", S::Sync0, {E::SetDirection}, WrongMode, {kInfo}},
    {"Sync0_SetDirectionIndex1",
     S::Sync0,
     {.what = E::SetDirection, .index = 1},
     InvalidParameter,
     {}},
    {"Sync0_SetDirection45",
     S::Sync0,
     {.what = E::SetDirection, .angle = 45},
     InvalidParameter,
     {}},
    {"Sync0_SetDirectionMinus90",
     S::Sync0,
     {.what = E::SetDirection, .angle = -90},
     InvalidParameter,
     {}},
    {"Sync0_CloseDevice", S::Sync0, {E::CloseDevice}, Success, {kSwitch, kInfo, kSync}},
    {"Sync0_InitNullCount",
     S::Sync0,
     {.what = E::InitDevice, .nullPointer = true},
     InvalidParameter,
     {}},

    // Sync mode 1 keeps the panel out of dynamic mode, and Close leaves its sync mode alone.
    {"Sync1_SwitchMode", S::Sync1, {E::SwitchMode}, WrongMode, {kInfo}},
    {"Sync1_UploadImage", S::Sync1, {E::UploadImage}, WrongMode, {kInfo}},
    {"Sync1_UploadVideo", S::Sync1, {E::UploadVideo}, WrongMode, {kInfo}},
    {"Sync1_SetDirection", S::Sync1, {E::SetDirection}, WrongMode, {kInfo}},
    {"Sync1_SyncMode", S::Sync1, {E::SyncMode}, Success, {kInfo}},
    {"Sync1_CloseDevice", S::Sync1, {E::CloseDevice}, Success, {kSwitch, kInfo}},

    // Sync mode 2 with the display mode answering 0, then 1.
    {"Sync2Image_UploadImage", S::Sync2Image, {E::UploadImage}, WrongMode, {kInfo, kDisplay}},
    {"Sync2Image_UploadVideo", S::Sync2Image, {E::UploadVideo}, WrongMode, {kInfo, kDisplay}},
    {"Sync2Image_SetDirection", S::Sync2Image, {E::SetDirection}, Success, {kInfo, kDirection}},
    {"Sync2Image_SwitchMode", S::Sync2Image, {E::SwitchMode}, Success, {kInfo, kSync, kSwitch}},
    {"Sync2Image_CloseDevice", S::Sync2Image, {E::CloseDevice}, Success, {kSwitch, kInfo, kSync}},
    {"Sync2Dynamic_UploadImage", S::Sync2Dynamic, {E::UploadImage}, Success, kUpload},
    {"Sync2Dynamic_UploadVideo", S::Sync2Dynamic, {E::UploadVideo}, Success, kUpload},
    {"Sync2Dynamic_UploadImageSize0",
     S::Sync2Dynamic,
     {.what = E::UploadImage, .size = 0},
     InvalidParameter,
     {}},
    {"Sync2Dynamic_UploadVideoNullData",
     S::Sync2Dynamic,
     {.what = E::UploadVideo, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Sync2Dynamic_SetDirection270",
     S::Sync2Dynamic,
     {.what = E::SetDirection, .angle = 270},
     Success,
     {kInfo, kDirection}},
    {"Sync2Dynamic_SetDirectionIndex1",
     S::Sync2Dynamic,
     {.what = E::SetDirection, .index = 1},
     InvalidParameter,
     {}},

    // Not dynamic-capable: the flag comes after the argument checks and before the panel.
    {"Static_SwitchMode", S::Static, {E::SwitchMode}, NotSupported, {}},
    {"Static_UploadImage", S::Static, {E::UploadImage}, NotSupported, {}},
    {"Static_UploadVideo", S::Static, {E::UploadVideo}, NotSupported, {}},
    {"Static_UploadImageNullData",
     S::Static,
     {.what = E::UploadImage, .nullPointer = true},
     InvalidParameter,
     {}},
    {"Static_UploadVideoSize0",
     S::Static,
     {.what = E::UploadVideo, .size = 0},
     InvalidParameter,
     {}},
    {"Static_SyncMode", S::Static, {E::SyncMode}, NotSupported, {}},
    {"Static_SetDirection", S::Static, {E::SetDirection}, NotSupported, {}},
    {"Static_SetDirection45",
     S::Static,
     {.what = E::SetDirection, .angle = 45},
     InvalidParameter,
     {}},
    {"Static_DeviceInfo", S::Static, {E::DeviceInfo}, Success, {}},
    {"Static_ScreenInfo", S::Static, {E::ScreenInfo}, Success, {kInfo}},
    {"Static_ImageLimit", S::Static, {E::ImageLimit}, Success, {kInfo}},
    {"Static_VideoLimit", S::Static, {E::VideoLimit}, Success, {kInfo}},
    {"Static_CloseDevice", S::Static, {E::CloseDevice}, Success, {kSwitch, kInfo, kSync}},
    {"StaticClosed_SwitchMode", S::StaticClosed, {E::SwitchMode}, NotSupported, {}},
    {"StaticClosed_UploadImage", S::StaticClosed, {E::UploadImage}, NotSupported, {}},
    {"StaticClosed_SyncMode", S::StaticClosed, {E::SyncMode}, NotSupported, {}},
    {"StaticClosed_SetDirection", S::StaticClosed, {E::SetDirection}, NotSupported, {}},
    {"StaticClosed_ScreenInfo", S::StaticClosed, {E::ScreenInfo}, DeviceNotFound, {}},
    {"StaticClosed_ImageLimit", S::StaticClosed, {E::ImageLimit}, DeviceNotFound, {}},
    {"StaticClosed_VideoLimit", S::StaticClosed, {E::VideoLimit}, DeviceNotFound, {}},

    // No panel behind the registered object: the guard fails, the identity is still reported,
    // and KLAV_CloseDevice answers Success whatever Close answered.
    {"Closed_ScreenInfo", S::Closed, {E::ScreenInfo}, DeviceNotFound, {}},
    {"Closed_ImageLimit", S::Closed, {E::ImageLimit}, DeviceNotFound, {}},
    {"Closed_VideoLimit", S::Closed, {E::VideoLimit}, DeviceNotFound, {}},
    {"Closed_SwitchMode", S::Closed, {E::SwitchMode}, DeviceNotFound, {}},
    {"Closed_UploadImage", S::Closed, {E::UploadImage}, DeviceNotFound, {}},
    {"Closed_UploadVideo", S::Closed, {E::UploadVideo}, DeviceNotFound, {}},
    {"Closed_UploadImageSize0",
     S::Closed,
     {.what = E::UploadImage, .size = 0},
     InvalidParameter,
     {}},
    {"Closed_SyncMode", S::Closed, {E::SyncMode}, DeviceNotFound, {}},
    {"Closed_SetDirection", S::Closed, {E::SetDirection}, DeviceNotFound, {}},
    {"Closed_SetDirection45",
     S::Closed,
     {.what = E::SetDirection, .angle = 45},
     InvalidParameter,
     {}},
    {"Closed_DeviceInfo", S::Closed, {E::DeviceInfo}, Success, {}},
    {"Closed_CloseDevice", S::Closed, {E::CloseDevice}, DeviceNotFound, {}},
    {"Swapped_ScreenInfo", S::Swapped, {E::ScreenInfo}, DeviceNotFound, {}},
    {"Swapped_ImageLimit", S::Swapped, {E::ImageLimit}, DeviceNotFound, {}},
    {"Swapped_VideoLimit", S::Swapped, {E::VideoLimit}, DeviceNotFound, {}},
    {"Swapped_SwitchMode", S::Swapped, {E::SwitchMode}, DeviceNotFound, {}},
    {"Swapped_UploadImage", S::Swapped, {E::UploadImage}, DeviceNotFound, {}},
    {"Swapped_SyncMode", S::Swapped, {E::SyncMode}, DeviceNotFound, {}},
    {"Swapped_SetDirection", S::Swapped, {E::SetDirection}, DeviceNotFound, {}},
    {"Swapped_DeviceInfo", S::Swapped, {E::DeviceInfo}, Success, {}},
    {"Swapped_CloseDevice", S::Swapped, {E::CloseDevice}, DeviceNotFound, {}},
    {"NoAttributes_ImageLimit", S::NoAttributes, {E::ImageLimit}, DeviceNotFound, {}},
    {"NoAttributes_SwitchMode", S::NoAttributes, {E::SwitchMode}, DeviceNotFound, {}},
    {"NoAttributes_UploadVideo", S::NoAttributes, {E::UploadVideo}, DeviceNotFound, {}},
    {"NoAttributes_SetDirection", S::NoAttributes, {E::SetDirection}, DeviceNotFound, {}},
    {"NoAttributes_CloseDevice", S::NoAttributes, {E::CloseDevice}, DeviceNotFound, {}},

    // A reading that failed stops the operation where it stands in the check order; only Close
    // goes on, as for a panel in sync mode 0.
    {"InfoLost_ScreenInfo", S::InfoLost, {E::ScreenInfo}, Failure, {kInfo}},
    {"InfoLost_ImageLimit", S::InfoLost, {E::ImageLimit}, Failure, {kInfo}},
    {"InfoLost_VideoLimit", S::InfoLost, {E::VideoLimit}, Failure, {kInfo}},
    {"InfoLost_SwitchMode", S::InfoLost, {E::SwitchMode}, Failure, {kInfo}},
    {"InfoLost_UploadImage", S::InfoLost, {E::UploadImage}, Failure, {kInfo}},
    {"InfoLost_UploadVideo", S::InfoLost, {E::UploadVideo}, Failure, {kInfo}},
    {"InfoLost_SyncMode", S::InfoLost, {E::SyncMode}, Failure, {kInfo}},
    {"InfoLost_SetDirection", S::InfoLost, {E::SetDirection}, Failure, {kInfo}},
    {"InfoLost_SetDirection45",
     S::InfoLost,
     {.what = E::SetDirection, .angle = 45},
     InvalidParameter,
     {}},
    {"InfoLost_CloseDevice", S::InfoLost, {E::CloseDevice}, Success, {kSwitch, kInfo, kSync}},
    {"DisplayLost_UploadImage", S::DisplayLost, {E::UploadImage}, Failure, {kInfo, kDisplay}},
    {"DisplayLost_UploadVideo", S::DisplayLost, {E::UploadVideo}, Failure, {kInfo, kDisplay}},
    {"DisplayLost_SetDirection", S::DisplayLost, {E::SetDirection}, Success, {kInfo, kDirection}},
};

class ApiCheckOrder : public ApiParamTest<Case> {
 protected:
  // The panel is registered while it still works and the fault is put in afterwards, because the
  // faulty states need an object that is already registered. A failing ASSERT leaves just this
  // function, so the caller has to look for a fatal failure itself.
  void Enter(State state) {
    if (state == State::Unregistered) {
      sim::AttachPanel();
      return;
    }
    // Capability is set through the firmware passed to InitPanel, not by a flag on the simulated
    // panel.
    bool capable = state != State::Static && state != State::StaticClosed;
    auto [index, panel] =
        InitPanel(kVendor, kProductK915, capable ? kDynamicFirmware : kStaticFirmware);
    // Static and the faulty states also get sync mode 2, so that their refusals cannot come from
    // the sync mode.
    panel->syncMode = state == State::Sync0 ? 0 : state == State::Sync1 ? 1 : 2;
    // The states not named here are in dynamic display mode, ready for uploads but for the one
    // thing that sets them apart.
    bool imageShown = state == State::Sync0 || state == State::Sync1 || state == State::Sync2Image;
    panel->displayMode = imageShown ? sim::DisplayMode::Image : sim::DisplayMode::Dynamic;
    if (state == State::Closed || state == State::StaticClosed) {
      // Closes the handle without going through KLAV_CloseDevice, so the panel stays registered
      // and index 0 stays valid. That is why Closed_ScreenInfo expects DeviceNotFound and not
      // InvalidParameter.
      ASSERT_EQ(CloseDevice_K915(), 1);
    }
    // The ids change under an open handle, so closing still has a handle to give back, unlike in
    // Closed.
    if (state == State::Swapped) sim::SetReportedIds(index, kVendor, kOtherProduct);
    if (state == State::NoAttributes) sim::InterfaceAt(index).attributesFail = true;
    // The lost reply is 0x15, one above kInfo's 0x14. The request itself still goes out, so kInfo
    // appears in the rows.
    if (state == State::InfoLost) panel->lostReply = 0x15;
    // This is one above kDisplay's 0x52 in the same way. kInfo is still answered, so an upload
    // gets as far as the display mode.
    if (state == State::DisplayLost) panel->lostReply = 0x53;
    // Drops the calls made by registering and by the setup above; without this the checks for an
    // empty log would fail.
    sim::ClearLog();
  }
};

TEST_P(ApiCheckOrder, AnswersWithTheFirstFailingCheck) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Enter(c.state));
  Outcome outcome = Invoke(c.call);
  EXPECT_EQ(outcome.code, c.code);
  // Records and integers given by pointer are written only by a Success.
  if (c.code != Success) {
    // The reverse is not checked: a Success that wrote nothing passes, as it must for exports
    // without a record.
    EXPECT_FALSE(outcome.recordWritten);
  }
  EXPECT_EQ(SentCommands(), c.commands);
  // Argument and capability checks come before any platform call.
  if (c.code == InvalidParameter || c.code == NotSupported) {
    // Stricter than an empty command list, since even an attributes query would count here.
    EXPECT_TRUE(sim::Log().empty());
  }
  // A failed guard makes at most its attributes query; Close then still gives the handle back.
  if (c.code == DeviceNotFound) {
    // At most one, not exactly one: with nothing registered or the handle already closed there may
    // be no query to make.
    EXPECT_LE(sim::Calls(sim::Op::GetAttributes).size(), 1u);
    std::vector<sim::Op> rest;
    for (const sim::Call& call : sim::Log())
      if (call.op != sim::Op::GetAttributes) rest.push_back(call.op);
    // In Swapped and NoAttributes the handle is still open, so closing has to give it back even
    // though the guard failed. In Closed and Unregistered there is none to give back, and the
    // expected list is empty.
    bool closes = c.call.what == Export::CloseDevice &&
                  (c.state == State::Swapped || c.state == State::NoAttributes);
    // The order matters: transfers are cancelled and the queue is flushed while the handle is
    // still valid, and CloseHandle comes last.
    const std::vector<sim::Op> closing = {sim::Op::CancelIo, sim::Op::FlushQueue,
                                          sim::Op::CloseHandle};
    EXPECT_EQ(rest, closes ? closing : std::vector<sim::Op>{});
  }
  // No road of KLAV_CloseDevice leaves a handle open.
  if (c.call.what == Export::CloseDevice) {
    // Checked whatever code the row expects, failures included, because a handle left open would
    // not show in the code.
    EXPECT_TRUE(sim::OpenFiles().empty());
  }
}

// Makes one test from each row, so a new row needs no further code; gtest needs the generated
// names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Exports, ApiCheckOrder, ::testing::ValuesIn(kCases), kCaseName);

}  // namespace
}  // namespace api_test
