// Whether other users of this machine can reach what a folder holds: one that another user owns
// or may write lets that user put links, FIFOs and other files under its names. One
// implementation per system.
#pragma once

#include <filesystem>
#include <string>

namespace media {

// Why another user may change the folder's names ("is owned by user 1001", "can be written by
// other users (mode 0777)"), or empty when only this user may. Windows folders keep their
// owner's rights in lists that this does not read: there it is always empty.
std::string OthersMayChange(const std::filesystem::path& folder);

}  // namespace media
