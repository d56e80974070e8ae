// What klavctl reads of the system beside the library: the panel family's hidraw nodes and
// whether this user may open them, and the kernel's release. On Windows there are no nodes and
// no kernel to check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The panel's udev rule, as installed and as the sources name it (packaging/).
inline constexpr char kUdevRuleFile[] = "70-klav.rules";

// A hidraw node of the panel family. `openError` is 0 when this user may open it for reading
// and writing, else the errno of the attempt.
struct FamilyNode {
  std::string deviceFile;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  int openError = 0;
};

// Whether the system has hidraw nodes and a kernel release to check at all.
bool HasHidrawNodes();

// The family's nodes, under the root the Linux side reads.
std::vector<FamilyNode> FamilyNodes();

// True when the node could not be opened for want of permission, not for another reason.
bool PermissionDenied(const FamilyNode& node);

// The kernel's release ("6.1.0-18-amd64") under `root` ("" for the system itself), or nothing
// when it cannot be read.
std::optional<std::string> KernelRelease(const std::string& root);

// The udev rule installed with this klavctl (PREFIX/lib/udev/rules.d beside PREFIX/bin), or
// empty when there is none.
std::string InstalledUdevRule();

// True when `path`, a device path, carries one of the family's vendor and product ID pairs,
// which it then gives.
bool FamilyIds(const std::string& path, std::uint16_t& vendorId, std::uint16_t& productId);

// True when `release` is 5.11 or later, the first kernel with hidraw's report ioctls.
bool KernelRecentEnough(const std::string& release);

}  // namespace tools
