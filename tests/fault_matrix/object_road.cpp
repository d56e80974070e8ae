// The object road: open, dynamic mode, direction, a 10 KiB picture, sync mode, close.
#include <cstdint>
#include <string>
#include <vector>

#include "klav.h"
#include "sim/panel.h"
#include "tests/fault_matrix/road.h"

namespace matrix {
namespace {

constexpr std::size_t kPictureSize = 10 * 1024;
constexpr std::int32_t kDirection = 90;
constexpr unsigned kClosingPosition = 6;

// Each byte is the low eight bits of i * 7 + 3: 3, 10, 17 and so on, with 255 at index 36 and then
// 6, since 262 wraps. Neighbouring bytes differ, so a lost or shifted chunk shows unless it is a
// multiple of 256 bytes.
std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> bytes(kPictureSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

class ObjectRoad : public Road {
 public:
  std::string_view Name() const override { return "object road"; }

  void Attach() override { attached_ = sim::AttachPanel(); }

  // Success is checked against the simulated panel's own state, not only the returned code. The
  // steps go on after a failure, so later checks must allow for a panel that an earlier step left
  // unchanged.
  void Drive(Run& run) override {
    sim::PanelDevice& panel = *attached_.panel;
    std::uint32_t count = 0;
    ErrorCode init = KLAV_InitDevice(&count);
    run.Judge("KLAV_InitDevice", init, init == Success, count == 1 && OpenOn(attached_.index));

    ErrorCode dynamic = KLAV_SwitchMode_Dynamic(0);
    run.Judge("KLAV_SwitchMode_Dynamic", dynamic, dynamic == Success,
              panel.syncMode == 2 && panel.displayMode == sim::DisplayMode::Dynamic);

    ErrorCode direction = KLAV_SetDirection(kDirection, 0);
    run.Judge("KLAV_SetDirection", direction, direction == Success,
              panel.direction == static_cast<std::uint32_t>(kDirection));

    // The road is driven again on the same panel after a faulted run, and a picture stored then
    // would otherwise pass for this upload.
    panel.storage.clear();
    ErrorCode upload = KLAV_UploadImage_Dynamic(picture_.data(), kPictureSize, 0);
    // The expected name follows the direction the panel really has. If the change to 90 failed and
    // the panel stands at 0, the picture is looked for under R0 instead of R1.
    std::string name =
        panel.direction == 90 || panel.direction == 270 ? "M7-S0-O-R1.png" : "M7-S0-O-R0.png";
    auto stored = panel.storage.find(name);
    run.Judge("KLAV_UploadImage_Dynamic", upload, upload == Success,
              stored != panel.storage.end() && stored->second == picture_);

    // Starts at a value that is neither of the sync modes this road expects, 2 and 0, so an output
    // left unwritten shows.
    std::int32_t mode = -1;
    ErrorCode sync = KLAV_GetSyncMode(&mode, 0);
    run.Judge("KLAV_GetSyncMode", sync, sync == Success,
              mode == static_cast<std::int32_t>(panel.syncMode));

    std::size_t from = sim::Log().size();
    ErrorCode close = KLAV_CloseDevice();
    // A successful close must also have put the panel back: image mode at the closing position,
    // and sync mode 0 in place of the 2 that dynamic mode set.
    run.Judge("KLAV_CloseDevice", close, close == Success,
              ClosedSince(from) && !OpenOn(attached_.index) &&
                  panel.displayMode == sim::DisplayMode::Image &&
                  panel.imagePosition == kClosingPosition && panel.syncMode == 0);
  }

 private:
  const std::vector<std::uint8_t> picture_ = Picture();
  sim::AttachedPanel attached_{};
};

}  // namespace

std::unique_ptr<Road> MakeObjectRoad() {
  return std::make_unique<ObjectRoad>();
}

}  // namespace matrix
