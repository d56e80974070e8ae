// The one panel the library drives: its handle and identity, shared by every panel operation.
#pragma once

#include <cstdint>
#include <string_view>

#include "hid/platform.h"

namespace panel {

struct PanelState {
  platform::HANDLE handle = nullptr;  // null: no panel open
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // First word of the last accepted device-information reply; 0 again at every search.
  std::uint32_t infoWord = 0;
  int dynamicCapable = 0;
  std::string_view modelCode;  // one of the identity table's codes, or empty
};

// Plain process-wide data: the host runs one panel operation at a time.
extern PanelState gPanelState;

}  // namespace panel
