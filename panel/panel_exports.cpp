// The panel exports: arguments converted and checked, the work done by the panel operations on
// the one panel the C interface knows.
#include <cstring>

#include "hid/host_buffer.h"
#include "klav.h"
#include "panel/display_commands.h"
#include "panel/panel_open.h"
#include "panel/panel_state.h"

namespace panel {

PanelState gPanelState;

}  // namespace panel

using panel::gPanelState;

extern "C" {

int InitDevice_K915() {
  return panel::OpenPanel(gPanelState) ? 1 : 0;
}

int GetDeviceInfo(std::uint32_t* infoWord, std::uint32_t* word1, std::uint32_t* direction,
                  std::uint32_t* word3, std::uint32_t* syncMode) {
  std::uint32_t* outputs[] = {infoWord, word1, direction, word3, syncMode};
  for (std::uint32_t* output : outputs)
    if (output == nullptr) return 0;
  panel::DeviceInfo words{};
  int result = panel::QueryDeviceInfo(gPanelState, words);
  for (std::size_t i = 0; i < panel::kDeviceInfoWords; ++i) *outputs[i] = words[i];
  return result;
}

int CheckHandle() {
  return panel::HandleMatches(gPanelState) ? 1 : 0;
}

int CloseDevice_K915() {
  return panel::ClosePanelHandle(gPanelState) ? 1 : 0;
}

int GetDisplayMode(std::uint8_t mode, std::uint8_t* first, std::uint8_t* second,
                   std::uint8_t* third, std::uint8_t* area16) {
  if (!first || !second || !third || !area16) return 0;
  panel::DisplayModeReply reply{};
  int result = panel::QueryDisplayMode(gPanelState, mode, reply);
  *first = reply.shown;
  *second = reply.second;
  *third = reply.third;
  // The area is written only from an accepted reply.
  if (result == 1) std::memcpy(area16, reply.area, panel::kDisplayModeAreaSize);
  return result;
}

int SetLcmDir(int angle) {
  if (!panel::IsPanelDirection(angle)) return 0;
  return panel::SendDirection(gPanelState, angle);
}

int SendHostMsg(const std::uint8_t* message, std::uint32_t count) {
  if (hid::MissingBuffer(message, count)) return 0;
  return panel::SendHostMessage(gPanelState, message, count);
}

int SetSyncMode(int mode) {
  // Negative modes wrap to large numbers and are refused by the same test.
  return panel::SendSyncMode(gPanelState, static_cast<unsigned>(mode));
}

int SwitchMode_Dynamic() {
  return panel::SendDynamicMode(gPanelState);
}

int SwitchMode_Image(int position) {
  if (position < 0) return 0;
  return panel::SendImageMode(gPanelState, static_cast<unsigned>(position));
}

}  // extern "C"
