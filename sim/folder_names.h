// What a program beside the simulated panel knows of its folder: the variable that names the
// folder, the picture of the glass the panel keeps there, the mark that the picture is behind
// and the file that unplugs it.
#pragma once

namespace sim {

inline constexpr char kFolderVariable[] = "KLAV_SIM_DIR";
inline constexpr char kScreenFile[] = "screen.png";
// Present while screen.png may not show what the panel shows: the panel marks its screen so at a
// change and draws it when a host stops or a load asks for it, then removes the mark.
inline constexpr char kStaleScreenFile[] = "screen-stale";
// While a file of this name is in the folder the panel is unplugged: it takes no command, so a
// host sees every call to it fail until the file is removed (a test's way to pull the cable).
inline constexpr char kUnpluggedFile[] = "unplugged";

}  // namespace sim
