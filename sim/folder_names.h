// What a program beside the simulated panel knows of its folder: the variable that names the
// folder and the picture of the glass the panel keeps there.
#pragma once

namespace sim {

inline constexpr char kFolderVariable[] = "KLAV_SIM_DIR";
inline constexpr char kScreenFile[] = "screen.png";

}  // namespace sim
