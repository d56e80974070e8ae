/*
 * Asks an open panel for its mode, puts the answer into words and switches it to dynamic mode when
 * needed. Two reports are involved: the sync mode is a single number, while the display mode is
 * found by asking about one mode after another. EnsureDynamicMode skips the switch only when both
 * say dynamic.
 */
#include "tools/panel_modes.h"

#include "panel/wire.h"
#include "tools/messages.h"

namespace tools {

namespace {

// The sync modes the panel reports.
constexpr std::int32_t kSyncPictures = 0;
constexpr std::int32_t kSyncLocked = 1;
constexpr std::int32_t kSyncDynamic = 2;

// A failed call and an answer other than 1 both count as no, so Unknown can mean either. The
// remaining outputs are only there to satisfy the call.
bool Shows(const Exports& api, std::uint8_t mode) {
  std::uint8_t first = 0, second = 0, third = 0, area[panel::kDisplayModeAreaSize] = {};
  return api.GetDisplayMode(mode, &first, &second, &third, area) && first == 1;
}

}  // namespace

DisplayMode ReadDisplayMode(const Exports& api) {
  if (Shows(api, panel::kDynamicModeNumber)) return DisplayMode::Dynamic;
  if (Shows(api, panel::kImageModeNumber)) return DisplayMode::Pictures;
  return DisplayMode::Unknown;
}

std::string DisplayModeText(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Dynamic:
      return "dynamic (pictures from the host)";
    case DisplayMode::Pictures:
      return "built-in pictures";
    default:
      return "unknown (the panel answered neither question)";
  }
}

std::string SyncModeText(std::int32_t mode) {
  std::string number = std::to_string(mode);
  switch (mode) {
    case kSyncPictures:
      return number + ", built-in pictures: the panel plays its own pictures";
    case kSyncLocked:
      return number + ", locked: the panel's own setting keeps the host out of dynamic mode";
    case kSyncDynamic:
      return number + ", dynamic: the host sends what the panel shows";
    default:
      return number + ", a mode klav does not know";
  }
}

int EnsureDynamicMode(const Session& session) {
  const Exports& api = session.api;
  std::int32_t sync = 0;
  // A failed read or a locked panel does not end the command here: the switch is still tried, and
  // its own code decides.
  if (api.KLAV_GetSyncMode(&sync, kDevice) == Success && sync == kSyncDynamic &&
      ReadDisplayMode(api) == DisplayMode::Dynamic)
    return kExitSuccess;
  ErrorCode code = Answered("KLAV_SwitchMode_Dynamic", api.KLAV_SwitchMode_Dynamic(kDevice));
  if (code != Success) return Fail(session, code);
  Say("switched the panel to dynamic mode first, as uploading and turning need");
  return kExitSuccess;
}

}  // namespace tools
