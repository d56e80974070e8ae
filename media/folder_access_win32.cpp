/*
 * Answers empty for each folder without looking at it.
 */
#include "media/folder_access.h"

namespace media {

std::string OthersMayChange(const std::filesystem::path&) {
  return {};
}

}  // namespace media
