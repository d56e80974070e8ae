// klavctl doctor: what stands between this user and a panel that can be driven, one check a line
// in the order a newcomer meets them, each failing one with what to do.
#pragma once

#include <string>

#include "tools/session.h"

namespace tools {

struct DoctorSetup {
  // The library asked for, and the file the system loaded (empty when it does not say).
  std::string libraryName;
  std::string libraryFile;
  // Null when the library did not load or lacks an export; `loadError` then says why.
  const Session* session = nullptr;
  std::string loadError;
  // The folder under which /proc and the udev rule folders are read: "" for the system itself.
  std::string systemRoot;
  // The installed udev rule that belongs to this klavctl, or empty when there is none.
  std::string installedRule;
};

// Prints the checks (one JSON object with --json); 0 when the panel can be driven, else 1.
int Doctor(const DoctorSetup& setup, bool json);

}  // namespace tools
