// The panel's modes in words, and the switch to dynamic mode that showing a picture needs.
#pragma once

#include <cstdint>
#include <string>

#include "tools/session.h"

namespace tools {

enum class DisplayMode { Dynamic, Pictures, Unknown };

// What the panel shows now, asked afresh; Unknown when it answers neither question.
DisplayMode ReadDisplayMode(const Exports& api);

// "dynamic (pictures from the host)", "built-in pictures", "unknown".
std::string DisplayModeText(DisplayMode mode);

// What a sync mode means, e.g. "2, dynamic: the host sends what the panel shows".
std::string SyncModeText(std::int32_t mode);

// Switches the open panel to dynamic mode unless it is there already, saying so in one line;
// the exit status of a failure, or kExitSuccess.
int EnsureDynamicMode(const Session& session);

}  // namespace tools
