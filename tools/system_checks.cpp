/*
 * Holds the checks that work on text alone: finding the family's IDs in a device path, and
 * comparing a kernel release with the oldest one accepted.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "panel/family.h"
#include "tools/system_checks.h"

namespace tools {

namespace {

constexpr int kFirstMajor = 5;
constexpr int kFirstMinor = 11;

}  // namespace

// Letter case is ignored, and the IDs are read as hexadecimal: "VID_12AB&PID_0034" gives 0x12ab
// and 0x34. Both outputs stay untouched unless the answer is true.
bool FamilyIds(const std::string& path, std::uint16_t& vendorId, std::uint16_t& productId) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.find("vid_");
  unsigned vendor = 0, product = 0;
  if (at == std::string::npos ||
      std::sscanf(lower.c_str() + at, "vid_%4x&pid_%4x", &vendor, &product) != 2)
    return false;
  bool family = std::find(panel::kVendorIds.begin(), panel::kVendorIds.end(), vendor) !=
                    panel::kVendorIds.end() &&
                std::find(panel::kProductIds.begin(), panel::kProductIds.end(), product) !=
                    panel::kProductIds.end();
  if (!family) return false;
  vendorId = static_cast<std::uint16_t>(vendor);
  productId = static_cast<std::uint16_t>(product);
  return true;
}

// Compares numbers, not text: "5.4" fails because 4 is below 11, and "6.1.0-18-amd64" passes on
// its major number. Text without two leading numbers counts as too old.
bool KernelRecentEnough(const std::string& release) {
  int major = 0, minor = 0;
  if (std::sscanf(release.c_str(), "%d.%d", &major, &minor) != 2) return false;
  return major > kFirstMajor || (major == kFirstMajor && minor >= kFirstMinor);
}

}  // namespace tools
