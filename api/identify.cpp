// Identification: open the panel and give the device object its identity.
#include <cstring>
#include <string_view>

#include "api/klav_device.h"
#include "exports/klav.h"
#include "panel/panel_state.h"

namespace {

struct ProductName {
  std::string_view modelCode;
  std::string_view name;
};

// Compared exactly, in this order; other model codes have no product name.
constexpr ProductName kProductNames[] = {
    {"K915", "QOR SOLVANTERA K915"},
    {"K714", "QOR SOLVANTERA K714"},
    {"T915", "QOR SOLVANTERA T915"},
    {"T418", "QOR SOLVANTERA T418"},
};

}  // namespace

ErrorCode IdentifyPanel() try {
  PanelDeviceInfo& identity = gPanelDevice.identity;
  identity.infoWord = 0;
  std::memset(identity.productName, 0, sizeof identity.productName);
  if (InitDevice_K915() != 1) throw DeviceNotFound;

  const panel::PanelState& state = panel::gPanelState;
  for (const ProductName& row : kProductNames) {
    if (row.modelCode != state.modelCode) continue;
    std::memcpy(identity.productName, row.name.data(), row.name.size());
    break;
  }
  identity.infoWord = state.infoWord;
  identity.vendorId = state.vendorId;
  identity.productId = state.productId;
  return Success;
} catch (ErrorCode code) {
  return code;
}
