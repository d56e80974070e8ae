// The upload exports: buffers checked, the work done by the upload operations on the panel of
// the exports.
#include "hid/host_buffer.h"
#include "klav.h"
#include "panel/panel_state.h"
#include "transfer/device_files.h"
#include "transfer/file_upload.h"

using panel::gPanelState;

extern "C" {

int UploadImage_Dynamic(const std::uint8_t* data, std::uint32_t size, int rotation) {
  // A refusal here returns before anything is sent, so the pause after a transfer is skipped too.
  if (hid::MissingBuffer(data, size)) return 0;
  return transfer::UploadPicture(gPanelState, data, size, rotation);
}

int UploadVideo_Dynamic(const std::uint8_t* data, std::uint32_t size, int rotation) {
  if (hid::MissingBuffer(data, size)) return 0;
  return transfer::UploadVideo(gPanelState, data, size, rotation);
}

int UploadImage_Dynamic_byString(std::string path, int rotation) {
  // The 50 ms pause runs even when the file cannot be read and 0 comes back.
  return transfer::UploadPictureFile(gPanelState, path, rotation);
}

int UploadVideo_Dynamic_byString(std::string path, int rotation) {
  return transfer::UploadVideoFile(gPanelState, path, rotation);
}

std::uint8_t* GetFileBuffer(std::string path, std::uint32_t* size) {
  // Checked first, since the next call binds a reference to it.
  if (size == nullptr) return nullptr;
  // An empty file gives a non-null buffer and size 0, so only null means failure.
  return transfer::ReadWholeFile(path, *size);
}

int UpdateFile(std::string path, std::string name) {
  // Unlike the uploads by rotation, no longer pause follows the transfer's own 1 ms.
  return transfer::UploadFileFrom(gPanelState, path, name);
}

}  // extern "C"
