/*
 * Gives false or an empty result from each function, whatever its arguments, without asking the
 * system for anything.
 */
#include "tools/system_checks.h"

namespace tools {

bool HasHidrawNodes() {
  return false;
}

std::vector<FamilyNode> FamilyNodes() {
  return {};
}

bool PermissionDenied(const FamilyNode&) {
  return false;
}

std::optional<std::string> KernelRelease(const std::string&) {
  return std::nullopt;
}

std::string InstalledUdevRule() {
  return {};
}

}  // namespace tools
