// Opening, identifying, checking and closing the panel.
#include "panel/panel_open.h"

#include "hid/close_handle.h"
#include "hid/open_device.h"
#include "panel/family.h"
#include "panel/frame.h"
#include "panel/transport.h"

namespace panel {
namespace {

using namespace platform;

// Firmware whose information word has a lowest byte above this accepts dynamic mode.
constexpr std::uint32_t kLastStaticFirmware = 23;

bool HandleUsable(HANDLE device) {
  return device != nullptr && device != INVALID_HANDLE_VALUE;
}

// Searches the family's pairs; the found pair, or false with the handle left null.
bool OpenFirstPanel(PanelState& state, std::uint16_t& vendorId, std::uint16_t& productId) {
  for (std::uint16_t vendor : kVendorIds) {
    for (std::uint16_t product : kProductIds) {
      state.handle = hid::OpenDevice(vendor, product, 0, 0, 1, hid::kReadWrite);
      if (state.handle) {
        vendorId = vendor;
        productId = product;
        return true;
      }
    }
  }
  return false;
}

void Identify(PanelState& state) {
  for (const FamilyModel& model : kFamilyModels) {
    if (model.vendorId != state.vendorId || model.productId != state.productId) continue;
    state.modelCode = model.modelCode;
    state.dynamicCapable =
        model.capability == Capability::Always || (state.infoWord & 0xFF) > kLastStaticFirmware;
    return;
  }
}

}  // namespace

bool OpenPanel(PanelState& state) {
  // A panel still open would otherwise stay open and unreachable for the life of the process.
  ClosePanelHandle(state);
  state.handle = nullptr;
  state.vendorId = 0;
  state.productId = 0;
  // A reading that fails below must not leave an earlier panel's firmware in its place.
  state.infoWord = 0;
  state.dynamicCapable = 0;
  state.modelCode = {};

  std::uint16_t vendorId = 0, productId = 0;
  if (!OpenFirstPanel(state, vendorId, productId)) return false;
  // A panel that does not answer is still open, with information word 0. The word is the one
  // an accepted reply stored, even when the send was refused: the object API reports that word.
  DeviceInfo words{};
  QueryDeviceInfo(state, words);
  state.vendorId = vendorId;
  state.productId = productId;
  Identify(state);
  return true;
}

int QueryDeviceInfo(PanelState& state, DeviceInfo& words) {
  words = {};
  const std::uint8_t query[kDeviceInfoQueryLength] = {};
  int sent = SendCommand(state, kCommandDeviceInfo, kDeviceInfoQueryLength, query, sizeof query);
  ReplyFrame reply{};
  int fetched = ReadReplyReport(state, reply);
  if (!ReplyAccepted(reply, kReplyDeviceInfo, kDeviceInfoLength)) return 0;
  for (std::size_t i = 0; i < kDeviceInfoWords; ++i)
    words[i] = ReadLe32(&reply[kPayloadOffset + 4 * i]);
  state.infoWord = words[kInfoWord];
  return sent && fetched ? 1 : 0;
}

std::optional<DeviceInfo> ReadDeviceInfo(PanelState& state) {
  DeviceInfo words{};
  if (QueryDeviceInfo(state, words) != 1) return std::nullopt;
  return words;
}

bool HandleMatches(const PanelState& state) {
  return HandleUsable(state.handle) &&
         hid::AttributesMatch(state.handle, state.vendorId, state.productId);
}

bool ClosePanelHandle(PanelState& state) {
  if (!HandleUsable(state.handle)) return false;
  hid::CloseOutcome outcome = hid::CloseHidHandle(state.handle);
  if (outcome.handleClosed) state.handle = nullptr;
  return outcome.complete;
}

}  // namespace panel
