// The one panel the library drives: its handle, its identity and its report buffers, passed to
// every panel operation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "hid/platform.h"
#include "panel/wire.h"

namespace panel {

struct PanelState {
  platform::HANDLE handle = nullptr;  // null: no panel open
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // First word of the last accepted device-information reply; 0 again at every search.
  std::uint32_t infoWord = 0;
  int dynamicCapable = 0;
  std::string_view modelCode;  // one of the identity table's codes, or empty
  std::array<std::uint8_t, kReportSize> outputReport{};
  // Only byte 0 is set before each fetch; the rest keeps what the previous fetch left.
  std::array<std::uint8_t, kReportSize> inputReport{};
};

// The panel of the exports, defined beside them: the C interface names no panel, so every export
// and the device object share this one. The host runs one panel operation at a time.
extern PanelState gPanelState;

}  // namespace panel
