/*
 * Reads a folder's owner and mode with stat and words the first reason another user could change
 * its names.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "media/folder_access.h"

namespace media {

std::string OthersMayChange(const std::filesystem::path& folder) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return {};
  // Root counts as this user: it can write anywhere regardless.
  if (status.st_uid != geteuid() && status.st_uid != 0)
    return "is owned by user " + std::to_string(status.st_uid);
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  return std::string("can be written by other users (mode ") + mode + ")";
}

}  // namespace media
