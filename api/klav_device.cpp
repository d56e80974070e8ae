// The panel device object's operations: checks in a fixed order, the first failing one decides.
#include "api/klav_device.h"

#include <optional>

#include "panel/direction.h"
#include "panel/display_commands.h"
#include "panel/panel_open.h"
#include "panel/wire.h"
#include "transfer/device_files.h"

namespace {

using panel::kScreenHeight;
using panel::kScreenWidth;

// The sync modes the device object sets and tells apart: the panel left to itself, locked (it
// plays its own content and refuses to leave for dynamic mode), and host-driven dynamic mode.
constexpr std::uint32_t kSyncModeOff = 0;
constexpr std::uint32_t kSyncModeLocked = 1;
constexpr std::uint32_t kSyncModeDynamic = 2;
// The image position the device object leaves the panel at when it closes it.
constexpr unsigned kClosingImagePosition = 6;

// Words 2 and 4 of a fresh device-information reading.
struct DeviceReading {
  std::uint32_t direction;
  std::uint32_t syncMode;
};

// Nothing when the exchange failed: an operation never acts on values the panel did not send.
std::optional<DeviceReading> ReadDevice(panel::PanelState& state) {
  std::optional<panel::DeviceInfo> words = panel::ReadDeviceInfo(state);
  if (!words) return std::nullopt;
  return DeviceReading{(*words)[panel::kDirectionWord], (*words)[panel::kSyncModeWord]};
}

bool DynamicCapable(const panel::PanelState& state) {
  return state.dynamicCapable != 0;
}

// Width and height swap for the sideways directions; a value the panel does not take leaves
// them as they are.
template <typename Limit>
void FollowDirection(Limit& limit, std::uint32_t direction) {
  if (!panel::IsPanelDirection(static_cast<std::int32_t>(direction))) return;
  bool sideways = panel::IsSideways(direction);
  limit.width = sideways ? kScreenHeight : kScreenWidth;
  limit.height = sideways ? kScreenWidth : kScreenHeight;
}

// The checks of both limit queries: the object's field follows the direction just read and is
// copied out; its own handler turns a failed check into the answer.
template <typename Limit>
ErrorCode CopyLimit(const Class_KLAVDevice_K915& device, Limit& field, Limit* limit) try {
  if (!panel::HandleMatches(device.Panel())) throw DeviceNotFound;
  std::optional<DeviceReading> reading = ReadDevice(device.Panel());
  if (!reading) throw Failure;
  FollowDirection(field, reading->direction);
  *limit = field;
  return Success;
} catch (ErrorCode code) {
  return code;
}

using Upload = int (*)(panel::PanelState&, const std::uint8_t*, std::uint32_t, int);

// The checks of both uploads; its own handler turns a failed check into the answer.
ErrorCode UploadDynamic(panel::PanelState& state, const std::uint8_t* data, std::uint32_t size,
                        Upload upload) try {
  if (data == nullptr || size == 0) throw InvalidParameter;
  if (!DynamicCapable(state)) throw NotSupported;
  if (!panel::HandleMatches(state)) throw DeviceNotFound;
  std::optional<DeviceReading> reading = ReadDevice(state);
  if (!reading) throw Failure;
  if (reading->syncMode != kSyncModeDynamic) throw WrongMode;
  panel::DisplayModeReply mode{};
  if (panel::QueryDisplayMode(state, panel::kDynamicModeNumber, mode) != 1) throw Failure;
  if (mode.shown != 1) throw WrongMode;
  return upload(state, data, size, static_cast<int>(reading->direction)) ? Success : Failure;
} catch (ErrorCode code) {
  return code;
}

}  // namespace

// The panel guard: the open handle still leads to the panel that was identified.
bool Class_KLAVDevice_K915::PanelAnswers() const {
  return panel::HandleMatches(panel_);
}

ErrorCode Class_KLAVDevice_K915::Close() try {
  if (!PanelAnswers()) {
    // Whatever now sits behind the handle gets no command, but the handle is given back: it no
    // longer leads to the panel this object serves.
    panel::ClosePanelHandle(panel_);
    throw DeviceNotFound;
  }
  bool ok = panel::SendImageMode(panel_, kClosingImagePosition) == 1;
  // A failed reading is taken as sync mode 0: only a panel known to be locked keeps its mode.
  std::optional<DeviceReading> reading = ReadDevice(panel_);
  if (!reading || reading->syncMode != kSyncModeLocked) {
    bool off = panel::SendSyncMode(panel_, kSyncModeOff) == 1;
    ok = ok && off;
  }
  // The handle is closed whatever the commands answered.
  bool closed = panel::ClosePanelHandle(panel_);
  return ok && closed ? Success : Failure;
} catch (ErrorCode code) {
  return code;
}

ErrorCode Class_KLAVDevice_K915::GetImageLimit(ImageLimit* limit) {
  return CopyLimit(*this, imageLimit, limit);
}

ErrorCode Class_KLAVDevice_K915::GetVideoLimit(VideoLimit* limit) {
  return CopyLimit(*this, videoLimit, limit);
}

ErrorCode Class_KLAVDevice_K915::GetScreenInfo(ScreenInfo* info) try {
  if (!PanelAnswers()) throw DeviceNotFound;
  std::optional<DeviceReading> reading = ReadDevice(panel_);
  if (!reading) throw Failure;
  *info = ScreenInfo{kScreenWidth,
                     kScreenHeight,
                     static_cast<std::int32_t>(reading->direction),
                     {0, 90, 180, 270}};
  return Success;
} catch (ErrorCode code) {
  return code;
}

ErrorCode Class_KLAVDevice_K915::SwitchModeDynamic() try {
  if (!DynamicCapable(panel_)) throw NotSupported;
  if (!PanelAnswers()) throw DeviceNotFound;
  std::optional<DeviceReading> reading = ReadDevice(panel_);
  if (!reading) throw Failure;
  if (reading->syncMode == kSyncModeLocked) throw WrongMode;
  // Both commands go out whatever the first answered.
  bool synced = panel::SendSyncMode(panel_, kSyncModeDynamic) == 1;
  bool switched = panel::SendDynamicMode(panel_) == 1;
  return synced && switched ? Success : Failure;
} catch (ErrorCode code) {
  return code;
}

ErrorCode Class_KLAVDevice_K915::UploadImageDynamic(const std::uint8_t* data, std::uint32_t size) {
  return UploadDynamic(panel_, data, size, transfer::UploadPicture);
}

ErrorCode Class_KLAVDevice_K915::UploadVideoDynamic(const std::uint8_t* data, std::uint32_t size) {
  return UploadDynamic(panel_, data, size, transfer::UploadVideo);
}

ErrorCode Class_KLAVDevice_K915::GetSyncMode(std::int32_t* mode) try {
  if (mode == nullptr) throw InvalidParameter;
  if (!DynamicCapable(panel_)) throw NotSupported;
  if (!PanelAnswers()) throw DeviceNotFound;
  std::optional<DeviceReading> reading = ReadDevice(panel_);
  if (!reading) throw Failure;
  *mode = static_cast<std::int32_t>(reading->syncMode);
  return Success;
} catch (ErrorCode code) {
  return code;
}

ErrorCode Class_KLAVDevice_K915::SetDirection(std::int32_t angle) try {
  if (!panel::IsPanelDirection(angle)) throw InvalidParameter;
  if (!DynamicCapable(panel_)) throw NotSupported;
  if (!PanelAnswers()) throw DeviceNotFound;
  std::optional<DeviceReading> reading = ReadDevice(panel_);
  if (!reading) throw Failure;
  if (reading->syncMode != kSyncModeDynamic) throw WrongMode;
  return panel::SendDirection(panel_, angle) == 1 ? Success : Failure;
} catch (ErrorCode code) {
  return code;
}
