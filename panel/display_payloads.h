// Display commands shared by the exports and the panel device object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace panel {

// The screen directions the panel accepts, in degrees.
bool IsPanelDirection(std::int32_t angle);

// Command 0x1A with the angle, unchecked.
int SendDirection(std::int32_t angle);
// Command 0x50 with the dynamic-mode payload.
int SendDynamicMode();
// Command 0x50 with the image-mode payload selecting `position`; 0 and nothing sent unless
// the position is 0 to 7.
int SendImageMode(unsigned position);

// Switch-mode payload (command 0x50): mode number at 0, eight image-position selectors from 3.
inline constexpr std::size_t kSwitchPayloadSize = 19;
inline constexpr std::size_t kImageSelectorOffset = 3;
inline constexpr unsigned kImagePositions = 8;
inline constexpr std::uint8_t kImageModeNumber = 0x01;

// The host message that sets the sync mode: the mode's two decimal digits replace "##".
inline constexpr char kSyncModeTemplate[] = "55AASETSYNCMODE##5AA5";
inline constexpr std::size_t kSyncModeDigits = 15;

// The image position the device object leaves the panel at when it closes it.
inline constexpr unsigned kClosingImagePosition = 6;
// The mode number the dynamic-mode switch sets, and that the display-mode query asks about.
inline constexpr std::uint8_t kDynamicModeNumber = 0x07;
// Sync mode of host-driven dynamic mode, and of the panel left to itself.
inline constexpr int kSyncModeDynamic = 2;
inline constexpr int kSyncModeOff = 0;

}  // namespace panel
