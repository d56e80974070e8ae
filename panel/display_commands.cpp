// Display commands: mode, direction, sync mode and host messages.
#include <cstring>

#include "exports/klav.h"
#include "hid/host_buffer.h"
#include "panel/display_commands.h"
#include "panel/frame.h"
#include "panel/transport.h"
#include "panel/wire.h"

namespace panel {
namespace {

int SendSwitch(const std::uint8_t (&payload)[kSwitchPayloadSize]) {
  return SendCommand(kCommandSwitchMode, kSwitchPayloadSize, payload, kSwitchPayloadSize);
}

// Sends the whole buffer whatever the text's length, so callers zero it first and the unused tail
// goes out as zeros.
int SendHostPayload(const std::uint8_t (&payload)[kMaxPayload]) {
  return SendCommand(kCommandHostMessage, kHostMessageLength, payload, kMaxPayload);
}

}  // namespace

bool IsPanelDirection(std::int32_t angle) {
  return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

int SendDirection(std::int32_t angle) {
  std::uint8_t payload[kDirectionLength];
  // Low byte first: 270 is 0x10E and goes out as 0E 01 00 00.
  WriteLe32(payload, static_cast<std::uint32_t>(angle));
  return SendCommand(kCommandSetDirection, kDirectionLength, payload, sizeof payload);
}

int SendDynamicMode() {
  const std::uint8_t payload[kSwitchPayloadSize] = {kDynamicModeNumber, 0x00, 0x01, 0x01};
  return SendSwitch(payload);
}

int SendImageMode(unsigned position) {
  if (position >= kImagePositions) return 0;
  std::uint8_t payload[kSwitchPayloadSize] = {kImageModeNumber, 0x00, 0x08};
  // One selector is set and the rest stay zero: position 6 sets byte 3 + 6 = 9.
  payload[kImageSelectorOffset + position] = 0x01;
  return SendSwitch(payload);
}

}  // namespace panel

extern "C" {

int GetDisplayMode(std::uint8_t mode, std::uint8_t* first, std::uint8_t* second,
                   std::uint8_t* third, std::uint8_t* area16) {
  if (!first || !second || !third || !area16) return 0;
  *first = *second = *third = 0;
  panel::SendCommand(panel::kCommandDisplayMode, 1, &mode, 1);
  panel::ReplyFrame reply{};
  panel::ReadReplyReport(reply);
  // The reply alone decides the result; when it is refused, the three single bytes stay 0 and
  // area16 is left untouched.
  if (!panel::ReplyAccepted(reply, panel::kReplyDisplayMode, panel::kDisplayModeLength)) return 0;
  const std::uint8_t* payload = &reply[panel::kPayloadOffset];
  *first = payload[0];
  *second = payload[1];
  *third = payload[2];
  std::memcpy(area16, payload + panel::kDisplayModeAreaOffset, panel::kDisplayModeAreaSize);
  return 1;
}

int SetLcmDir(int angle) {
  // SendDirection does not check its angle, so values such as 45, 360 or -90 have to be stopped
  // here.
  if (!panel::IsPanelDirection(angle)) return 0;
  return panel::SendDirection(angle);
}

int SendHostMsg(const std::uint8_t* message, std::uint32_t count) {
  if (count > panel::kMaxHostMessage || hid::MissingBuffer(message, count)) return 0;
  std::uint8_t payload[panel::kMaxPayload] = {};
  // memcpy must not be given a null pointer even for zero bytes, so an empty message skips the
  // copy.
  if (count > 0) std::memcpy(payload, message, count);
  return panel::SendHostPayload(payload);
}

int SetSyncMode(int mode) {
  // Negative modes wrap to large numbers and are refused by the same test.
  auto value = static_cast<unsigned>(mode);
  if (value > panel::kMaxSyncMode) return 0;
  std::uint8_t payload[panel::kMaxPayload] = {};
  // The - 1 leaves out the terminating null, so 21 characters are copied and the rest of the
  // payload stays zero.
  std::memcpy(payload, panel::kSyncModeTemplate, sizeof panel::kSyncModeTemplate - 1);
  // Mode 2 becomes "02", giving 55AASETSYNCMODE025AA5; the leading zero keeps the text after the
  // digits in place.
  payload[panel::kSyncModeDigits] = static_cast<std::uint8_t>('0' + value / 10);
  payload[panel::kSyncModeDigits + 1] = static_cast<std::uint8_t>('0' + value % 10);
  return panel::SendHostPayload(payload);
}

int SwitchMode_Dynamic() {
  return panel::SendDynamicMode();
}

int SwitchMode_Image(int position) {
  // The upper bound is left to SendImageMode, which returns 0 for 8 and above without sending.
  if (position < 0) return 0;
  return panel::SendImageMode(static_cast<unsigned>(position));
}

}  // extern "C"
