/*
 * The Linux side of the system checks: finds the panel family's hidraw nodes and tries to open
 * them, and reads the kernel release and the installed udev rule from the file system.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "hid/hidraw_sysfs.h"
#include "tools/system_checks.h"

namespace tools {

namespace {

constexpr char kKernelRelease[] = "/proc/sys/kernel/osrelease";

}  // namespace

// Says that this system has such nodes to look for, not that a panel is connected.
bool HasHidrawNodes() {
  return true;
}

std::vector<FamilyNode> FamilyNodes() {
  std::vector<FamilyNode> found;
  for (const std::string& node : hidraw::ListNodes()) {
    std::optional<std::u16string> path = hidraw::DevicePathOf(node);
    if (!path) continue;
    FamilyNode entry;
    // Narrowing the UTF-16 units to char is enough here, because the ID part that FamilyIds looks
    // for is ASCII.
    if (!FamilyIds(std::string(path->begin(), path->end()), entry.vendorId, entry.productId))
      continue;
    entry.deviceFile = hidraw::DeviceFileOf(node);
    // Opening is the only true test: ACLs, a seat's grant and root's own rights all count.
    int fd = open(entry.deviceFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
      entry.openError = errno;
    else
      close(fd);
    found.push_back(entry);
  }
  return found;
}

// Other errors, such as ENOENT for a node that has just gone, are not a matter of permission.
bool PermissionDenied(const FamilyNode& node) {
  return node.openError == EACCES || node.openError == EPERM;
}

std::optional<std::string> KernelRelease(const std::string& root) {
  std::optional<std::string> text = hidraw::ReadSystemFile(root + kKernelRelease);
  if (!text) return std::nullopt;
  // Without a line end, find gives npos and substr keeps the whole text.
  std::string release = text->substr(0, text->find('\n'));
  if (release.empty()) return std::nullopt;
  return release;
}

std::string InstalledUdevRule() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // Two steps up from the program: /usr/bin/klavctl leads to /usr/lib/udev/rules.d.
  std::filesystem::path rule =
      self.parent_path().parent_path() / "lib/udev/rules.d" / kUdevRuleFile;
  return std::filesystem::is_regular_file(rule, error) ? rule.lexically_normal().string() : "";
}

}  // namespace tools
