// The simulated panel's state file, panel-state.txt: "key value" pairs separated by white space,
// one a line as the panel writes them. The file is anyone's to edit, so reading it takes only
// what the panel itself could hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/panel.h"

namespace sim {

// A state file is a few hundred bytes; a larger one is not the panel's.
inline constexpr std::size_t kMaxStateFile = 4096;

struct FolderState {
  std::uint32_t direction = 0;
  std::uint32_t syncMode = 0;
  DisplayMode displayMode = DisplayMode::Image;
  unsigned imagePosition = 0;
  unsigned storedFiles = 0;
  unsigned brokenTransfers = 0;
  // The file each pair of directions plays (upright, sideways), as written: the folder decides
  // whether it names one of its files.
  std::array<std::string, 2> plays;

  bool operator==(const FolderState&) const = default;
};

// The pairs of `text` over `state`: a known key with a value the panel could hold replaces
// that value; anything else is passed over.
FolderState ParseStateFile(std::string_view text, FolderState state);
std::string FormatStateFile(const FolderState& state);

}  // namespace sim
