// The report transport to the open panel: commands out, replies in, each retried.
#pragma once

#include <cstdint>

#include "panel/frame.h"
#include "panel/panel_state.h"

namespace panel {

// Builds the frame in place and sends it. 0 for a payload over 55 bytes, with nothing sent.
int SendCommand(PanelState& state, std::uint8_t number, std::uint32_t length,
                const std::uint8_t* payload, std::uint32_t count);

// Puts the frame on the wire as an output report with report ID 1.
int WriteCommandReport(PanelState& state, const CommandFrame& frame);

// Fetches the input report holding a reply into `destination`, left untouched when no panel
// is open.
int ReadReplyReport(PanelState& state, ReplyFrame& destination);

}  // namespace panel
