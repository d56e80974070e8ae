// Picture and video uploads under the device file name the panel plays for a rotation.
#include "transfer/device_files.h"

#include <string_view>

#include "hid/platform.h"
#include "panel/direction.h"
#include "panel/wire.h"
#include "transfer/file_upload.h"

namespace transfer {
namespace {

using panel::kPictureNames;
using panel::kVideoNames;

// The panel needs these pauses after a transfer before it takes the next command.
constexpr platform::DWORD kPauseAfterPictureMs = 50;
constexpr platform::DWORD kPauseAfterVideoMs = 80;
constexpr platform::DWORD kPauseAfterFileMs = 50;

std::string_view NameFor(const panel::DeviceFileNames& names, int rotation) {
  return panel::IsSideways(rotation) ? names.sideways : names.upright;
}

int Uploaded(int result, platform::DWORD pauseMs) {
  platform::Sleep(pauseMs);
  return result & 1;
}

}  // namespace

int UploadPicture(panel::PanelState& state, const std::uint8_t* data, std::uint32_t size,
                  int rotation) {
  return Uploaded(StreamFile(state, NameFor(kPictureNames, rotation), data, size),
                  kPauseAfterPictureMs);
}

int UploadVideo(panel::PanelState& state, const std::uint8_t* data, std::uint32_t size,
                int rotation) {
  return Uploaded(StreamFile(state, NameFor(kVideoNames, rotation), data, size),
                  kPauseAfterVideoMs);
}

int UploadPictureFile(panel::PanelState& state, const std::string& path, int rotation) {
  return Uploaded(UploadFileFrom(state, path, NameFor(kPictureNames, rotation)), kPauseAfterFileMs);
}

int UploadVideoFile(panel::PanelState& state, const std::string& path, int rotation) {
  return Uploaded(UploadFileFrom(state, path, NameFor(kVideoNames, rotation)), kPauseAfterFileMs);
}

}  // namespace transfer
