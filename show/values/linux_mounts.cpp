// Size, use and free space of every mounted file system that holds a person's files.
#include <sys/statvfs.h>

#include <array>
#include <set>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

constexpr double kPercent = 100.0;

// The kernel's own views (processes, devices, control groups), memory-backed scratch space,
// read-only images of packages, and the automounter's trigger points, which would mount on
// being asked.
const std::set<std::string_view> kPseudoTypes = {
    "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
    "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
    "mqueue",     "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
    "securityfs", "selinuxfs",   "squashfs", "sysfs",    "tmpfs",   "tracefs",
};
// File systems on another machine: statvfs waits for a server that does not answer, and a
// frame must never wait.
const std::set<std::string_view> kRemoteTypes = {
    "9p", "afs", "ceph", "cifs", "glusterfs", "ncpfs", "nfs", "nfs4", "smb3", "smbfs",
};
// FUSE file systems are mostly remote or virtual ("fuse.sshfs"); a local disk through FUSE
// mounts as "fuseblk".
constexpr std::string_view kFusePrefix = "fuse";
constexpr std::string_view kFuseBlock = "fuseblk";
// Container layers are mounted for every container; only the root of one counts.
constexpr std::string_view kOverlay = "overlay";

// The mount table writes a space, tab, newline and backslash in a path as \040, \011, \012 and
// \134.
std::string UnescapeMountPath(std::string_view field) {
  constexpr std::size_t kEscapeLength = 4;
  constexpr int kOctalBase = 8;
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + kEscapeLength <= field.size()) {
      int code = 0;
      bool octal = true;
      for (std::size_t digit = 1; digit < kEscapeLength; ++digit) {
        const char c = field[i + digit];
        octal = octal && c >= '0' && c <= '7';
        code = code * kOctalBase + (c - '0');
      }
      if (octal && code > 0 && code < 256) {
        path.push_back(static_cast<char>(code));
        i += kEscapeLength - 1;
        continue;
      }
    }
    path.push_back(field[i]);
  }
  return path;
}

bool HoldsFiles(std::string_view type, std::string_view mount_point) {
  if (kPseudoTypes.contains(type) || kRemoteTypes.contains(type)) return false;
  if (type.starts_with(kFusePrefix) && type != kFuseBlock) return false;
  if (type == kOverlay) return mount_point == "/";
  return true;
}

std::optional<FileText> ReadMountTable(const std::filesystem::path& root) {
  std::optional<FileText> table =
      ReadBoundedFile(UnderRoot(root, "/proc/self/mounts"), kTableLimit);
  if (!table) table = ReadBoundedFile(UnderRoot(root, "/proc/mounts"), kTableLimit);
  return table;
}

void AddMount(const std::filesystem::path& root, const std::string& mount_point, Values& values) {
  struct statvfs status {};
  const std::string prefix = "fs." + mount_point;
  std::optional<double> total, used, free, percent;
  if (statvfs(UnderRoot(root, mount_point).c_str(), &status) == 0 && status.f_blocks > 0) {
    const double block = static_cast<double>(status.f_frsize);
    total = block * static_cast<double>(status.f_blocks);
    used = block * static_cast<double>(status.f_blocks - std::min(status.f_bfree, status.f_blocks));
    // Free is what a user may still write; the blocks kept for root count neither way, as df
    // counts them.
    free = block * static_cast<double>(status.f_bavail);
    if (*used + *free > 0) percent = kPercent * *used / (*used + *free);
  }
  values[prefix + ".total"] = Number(total, kUnitBytes);
  values[prefix + ".used"] = Number(used, kUnitBytes);
  values[prefix + ".free"] = Number(free, kUnitBytes);
  values[prefix + ".percent"] = Number(percent, kUnitPercent);
}

}  // namespace

void AddMounts(const std::filesystem::path& root, Values& values) {
  constexpr std::size_t kPointColumn = 1;
  constexpr std::size_t kTypeColumn = 2;
  const std::optional<FileText> table = ReadMountTable(root);
  if (!table) return;
  std::set<std::string> seen;
  for (std::string_view line : Lines(table->text, table->whole)) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() <= kTypeColumn) continue;
    const std::string mount_point = UnescapeMountPath(words[kPointColumn]);
    if (!mount_point.starts_with('/') || !HoldsFiles(words[kTypeColumn], mount_point)) continue;
    // A file system mounted over another hides it; statvfs sees the one on top, once.
    if (seen.insert(mount_point).second) AddMount(root, mount_point, values);
  }
}

}  // namespace show
