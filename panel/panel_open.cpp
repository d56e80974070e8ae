// Opening, identifying, checking and closing the panel.
#include "panel/panel_open.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "exports/klav.h"
#include "hid/close_handle.h"
#include "hid/open_device.h"
#include "panel/family_ids.h"
#include "panel/frame.h"
#include "panel/panel_state.h"
#include "panel/transport.h"
#include "panel/wire.h"

namespace panel {

PanelState gPanelState;

namespace {

using namespace platform;

enum class Capability { ByFirmware, Always };

struct IdentityRow {
  std::string_view identity;  // vendor and product ID as eight upper-case hex digits
  std::string_view modelCode;
  Capability capability;
};

constexpr IdentityRow kIdentities[] = {
    {"7E1A2B41", "K714", Capability::ByFirmware},      {"7E1A3C52", "K915", Capability::ByFirmware},
    {"5C3F3C52", "K915(QOR)", Capability::ByFirmware}, {"7E1A4D63", "T915", Capability::Always},
    {"7E1A5E74", "T418", Capability::Always},
};

// Firmware whose information word has a lowest byte above this accepts dynamic mode.
constexpr std::uint32_t kLastStaticFirmware = 23;

bool HandleUsable(HANDLE device) {
  return device != nullptr && device != INVALID_HANDLE_VALUE;
}

// Searches the tables; the found pair, or false with the handle left null.
bool OpenFirstPanel(std::uint16_t& vendorId, std::uint16_t& productId) {
  for (std::uint16_t vendor : kVendorIds) {
    for (std::uint16_t product : kProductIds) {
      gPanelState.handle = openMyDevice_Read(vendor, product, 0, 0, 1);
      if (gPanelState.handle) {
        vendorId = vendor;
        productId = product;
        return true;
      }
    }
  }
  return false;
}

void Identify(std::uint32_t infoWord) {
  char identity[9];
  std::snprintf(identity, sizeof identity, "%04X%04X", gPanelState.vendorId, gPanelState.productId);
  for (const IdentityRow& row : kIdentities) {
    if (row.identity != identity) continue;
    gPanelState.modelCode = row.modelCode;
    gPanelState.dynamicCapable =
        row.capability == Capability::Always || (infoWord & 0xFF) > kLastStaticFirmware;
    return;
  }
}

}  // namespace

bool ClosePanelHandle() {
  if (!HandleUsable(gPanelState.handle)) return false;
  hid::CloseOutcome outcome = hid::CloseHidHandle(gPanelState.handle);
  if (outcome.handleClosed) gPanelState.handle = nullptr;
  return outcome.complete;
}

std::optional<DeviceInfo> ReadDeviceInfo() {
  DeviceInfo words{};
  if (GetDeviceInfo(&words[kInfoWord], &words[kWord1], &words[kDirectionWord], &words[kWord3],
                    &words[kSyncModeWord]) != 1)
    return std::nullopt;
  return words;
}

}  // namespace panel

using panel::gPanelState;

extern "C" {

int InitDevice_K915() {
  // A panel still open would otherwise stay open and unreachable for the life of the process.
  panel::ClosePanelHandle();
  gPanelState.handle = nullptr;
  gPanelState.vendorId = 0;
  gPanelState.productId = 0;
  // A reading that fails below must not leave an earlier panel's firmware in its place.
  gPanelState.infoWord = 0;
  gPanelState.dynamicCapable = 0;
  gPanelState.modelCode = {};

  std::uint16_t vendorId = 0, productId = 0;
  if (!panel::OpenFirstPanel(vendorId, productId)) return 0;
  // A panel that does not answer is still open, with information word 0. The word is the one
  // an accepted reply stored, even when the send was refused: the object API reports that word.
  panel::ReadDeviceInfo();
  gPanelState.vendorId = vendorId;
  gPanelState.productId = productId;
  panel::Identify(gPanelState.infoWord);
  return 1;
}

int GetDeviceInfo(std::uint32_t* infoWord, std::uint32_t* word1, std::uint32_t* direction,
                  std::uint32_t* word3, std::uint32_t* syncMode) {
  std::uint32_t* outputs[] = {infoWord, word1, direction, word3, syncMode};
  for (std::uint32_t* output : outputs)
    if (output == nullptr) return 0;
  for (std::uint32_t* output : outputs) *output = 0;

  const std::uint8_t query[panel::kDeviceInfoQueryLength] = {};
  int sent = panel::SendCommand(panel::kCommandDeviceInfo, panel::kDeviceInfoQueryLength, query,
                                sizeof query);
  panel::ReplyFrame reply{};
  int fetched = panel::ReadReplyReport(reply);
  if (!panel::ReplyAccepted(reply, panel::kReplyDeviceInfo, panel::kDeviceInfoLength)) return 0;

  for (std::size_t i = 0; i < panel::kDeviceInfoWords; ++i)
    *outputs[i] = panel::ReadLe32(&reply[panel::kPayloadOffset + 4 * i]);
  gPanelState.infoWord = *infoWord;
  return sent && fetched ? 1 : 0;
}

int CheckHandle() {
  return panel::HandleUsable(gPanelState.handle) &&
                 hid::AttributesMatch(gPanelState.handle, gPanelState.vendorId,
                                      gPanelState.productId)
             ? 1
             : 0;
}

int CloseDevice_K915() {
  return panel::ClosePanelHandle() ? 1 : 0;
}

}  // extern "C"
