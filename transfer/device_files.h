// Picture and video uploads under the device file name the panel plays for a rotation, each
// followed by the pause the panel needs before its next command. 1 when the upload went out.
#pragma once

#include <cstdint>
#include <string>

#include "panel/panel_state.h"

namespace transfer {

int UploadPicture(panel::PanelState& state, const std::uint8_t* data, std::uint32_t size,
                  int rotation);
int UploadVideo(panel::PanelState& state, const std::uint8_t* data, std::uint32_t size,
                int rotation);
int UploadPictureFile(panel::PanelState& state, const std::string& path, int rotation);
int UploadVideoFile(panel::PanelState& state, const std::string& path, int rotation);

}  // namespace transfer
