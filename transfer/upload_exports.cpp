// Picture and video uploads under the device file name the panel plays for a rotation.
#include <string_view>

#include "exports/klav.h"
#include "hid/host_buffer.h"
#include "hid/platform.h"
#include "panel/direction.h"
#include "panel/wire.h"
#include "transfer/file_upload.h"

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

extern "C" {

int UploadImage_Dynamic(const std::uint8_t* data, std::uint32_t size, int rotation) {
  if (hid::MissingBuffer(data, size)) return 0;
  return Uploaded(transfer::StreamFile(NameFor(kPictureNames, rotation), data, size),
                  kPauseAfterPictureMs);
}

int UploadVideo_Dynamic(const std::uint8_t* data, std::uint32_t size, int rotation) {
  if (hid::MissingBuffer(data, size)) return 0;
  return Uploaded(transfer::StreamFile(NameFor(kVideoNames, rotation), data, size),
                  kPauseAfterVideoMs);
}

int UploadImage_Dynamic_byString(std::string path, int rotation) {
  return Uploaded(transfer::UploadFileFrom(path, NameFor(kPictureNames, rotation)),
                  kPauseAfterFileMs);
}

int UploadVideo_Dynamic_byString(std::string path, int rotation) {
  return Uploaded(transfer::UploadFileFrom(path, NameFor(kVideoNames, rotation)),
                  kPauseAfterFileMs);
}

}  // extern "C"
