// What klavctl show needs of the panel, so that the loop knows nothing of the library it is
// reached through (klavctl binds the exports and implements this).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "show/config.h"

namespace show {

// What the panel takes in its current direction.
struct PanelSize {
  int width = 0, height = 0;
  std::int32_t pictureLimit = 0;
  int videoWidth = 0, videoHeight = 0;
  std::int32_t videoLimit = 0;
};

class PanelLink {
 public:
  virtual ~PanelLink() = default;
  // Finds and opens the panel, switches it to dynamic mode and turns it to `direction`. False
  // with `why` (a sentence) when there is no panel or it did not take that.
  virtual bool Connect(int direction, PanelSize& size, std::string& why) = 0;
  // The direction the panel reports now and what it takes in it, so that a turn by another
  // program is seen. False with `why` when the panel does not answer.
  virtual bool ReadDirection(int& direction, PanelSize& size, std::string& why) = 0;
  // Stores the bytes of a PNG (or an MP4) as the picture (or video) the panel shows.
  virtual bool Upload(const std::vector<std::uint8_t>& bytes, bool video, std::string& why) = 0;
  // Ends with the panel: Keep closes only the handle, so that the last picture stays on the
  // glass; Builtin gives the panel back to its built-in pictures.
  virtual void Close(OnExit onExit) = 0;
};

}  // namespace show
