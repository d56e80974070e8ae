// Display commands: mode, direction, sync mode and host messages.
#include "panel/display_commands.h"

#include <cstring>

#include "panel/frame.h"
#include "panel/transport.h"

namespace panel {
namespace {

int SendSwitch(PanelState& state, const std::uint8_t (&payload)[kSwitchPayloadSize]) {
  return SendCommand(state, kCommandSwitchMode, kSwitchPayloadSize, payload, kSwitchPayloadSize);
}

int SendHostPayload(PanelState& state, const std::uint8_t (&payload)[kMaxPayload]) {
  return SendCommand(state, kCommandHostMessage, kHostMessageLength, payload, kMaxPayload);
}

}  // namespace

bool IsPanelDirection(std::int32_t angle) {
  return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

int SendDirection(PanelState& state, std::int32_t angle) {
  std::uint8_t payload[kDirectionLength];
  WriteLe32(payload, static_cast<std::uint32_t>(angle));
  return SendCommand(state, kCommandSetDirection, kDirectionLength, payload, sizeof payload);
}

int SendDynamicMode(PanelState& state) {
  const std::uint8_t payload[kSwitchPayloadSize] = {kDynamicModeNumber, 0x00, 0x01, 0x01};
  return SendSwitch(state, payload);
}

int SendImageMode(PanelState& state, unsigned position) {
  if (position >= kImagePositions) return 0;
  std::uint8_t payload[kSwitchPayloadSize] = {kImageModeNumber, 0x00, 0x08};
  payload[kImageSelectorOffset + position] = 0x01;
  return SendSwitch(state, payload);
}

int SendSyncMode(PanelState& state, unsigned mode) {
  if (mode > kMaxSyncMode) return 0;
  std::uint8_t payload[kMaxPayload] = {};
  std::memcpy(payload, kSyncModeTemplate, sizeof kSyncModeTemplate - 1);
  payload[kSyncModeDigits] = static_cast<std::uint8_t>('0' + mode / 10);
  payload[kSyncModeDigits + 1] = static_cast<std::uint8_t>('0' + mode % 10);
  return SendHostPayload(state, payload);
}

int SendHostMessage(PanelState& state, const std::uint8_t* message, std::uint32_t count) {
  if (count > kMaxHostMessage) return 0;
  std::uint8_t payload[kMaxPayload] = {};
  if (count > 0) std::memcpy(payload, message, count);
  return SendHostPayload(state, payload);
}

int QueryDisplayMode(PanelState& state, std::uint8_t mode, DisplayModeReply& reply) {
  reply = {};
  SendCommand(state, kCommandDisplayMode, 1, &mode, 1);
  ReplyFrame frame{};
  ReadReplyReport(state, frame);
  if (!ReplyAccepted(frame, kReplyDisplayMode, kDisplayModeLength)) return 0;
  const std::uint8_t* payload = &frame[kPayloadOffset];
  reply.shown = payload[0];
  reply.second = payload[1];
  reply.third = payload[2];
  std::memcpy(reply.area, payload + kDisplayModeAreaOffset, kDisplayModeAreaSize);
  return 1;
}

}  // namespace panel
