// Identification: open the panel and give the device object its identity.
#include <cstring>

#include "api/klav_device.h"
#include "panel/family.h"
#include "panel/panel_open.h"

ErrorCode IdentifyPanel(Class_KLAVDevice_K915& device) try {
  PanelDeviceInfo& identity = device.identity;
  identity.infoWord = 0;
  std::memset(identity.productName, 0, sizeof identity.productName);
  panel::PanelState& state = device.Panel();
  if (!panel::OpenPanel(state)) throw DeviceNotFound;

  // The model's product name; a model without one leaves the name all zero.
  for (const panel::FamilyModel& model : panel::kFamilyModels) {
    if (model.modelCode != state.modelCode) continue;
    std::memcpy(identity.productName, model.productName.data(), model.productName.size());
    break;
  }
  identity.infoWord = state.infoWord;
  identity.vendorId = state.vendorId;
  identity.productId = state.productId;
  return Success;
} catch (ErrorCode code) {
  return code;
}
