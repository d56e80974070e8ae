// Size, use and free space of every mounted file system that holds a person's files.
#include <sys/statvfs.h>

#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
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
// File systems on another machine, and FUSE ones, mostly remote ("fuse.sshfs"): statvfs may
// wait for a server that does not answer, so they are asked on a thread of their own. A local
// disk through FUSE mounts as "fuseblk".
const std::set<std::string_view> kRemoteTypes = {
    "9p", "afs", "ceph", "cifs", "glusterfs", "ncpfs", "nfs", "nfs4", "smb3", "smbfs",
};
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

enum class Reach { None, Local, Remote };

Reach HowToReach(std::string_view type, std::string_view mount_point) {
  if (kPseudoTypes.contains(type)) return Reach::None;
  if (type == kOverlay) return mount_point == "/" ? Reach::Local : Reach::None;
  if (kRemoteTypes.contains(type)) return Reach::Remote;
  if (type.starts_with(kFusePrefix) && type != kFuseBlock) return Reach::Remote;
  return Reach::Local;
}

std::optional<struct statvfs> AskSpace(const std::filesystem::path& point) {
  struct statvfs status {};
  if (statvfs(point.c_str(), &status) != 0) return std::nullopt;
  return status;
}

std::optional<FileText> ReadMountTable(const std::filesystem::path& root) {
  std::optional<FileText> table =
      ReadBoundedFile(UnderRoot(root, "/proc/self/mounts"), kTableLimit);
  if (!table) table = ReadBoundedFile(UnderRoot(root, "/proc/mounts"), kTableLimit);
  return table;
}

// Nothing when the file system could not be asked; no names at all for one that holds no
// blocks, a view of something else (a desktop's virtual FUSE folders).
void AddMount(const std::string& prefix, const std::optional<struct statvfs>& status,
              Values& values) {
  if (status && status->f_blocks == 0) return;
  std::optional<double> total, used, free, percent;
  if (status) {
    const double block = static_cast<double>(status->f_frsize);
    total = block * static_cast<double>(status->f_blocks);
    used =
        block * static_cast<double>(status->f_blocks - std::min(status->f_bfree, status->f_blocks));
    // Free is what a user may still write; the blocks kept for root count neither way, as df
    // counts them.
    free = block * static_cast<double>(status->f_bavail);
    if (*used + *free > 0) percent = kPercent * *used / (*used + *free);
  }
  values[prefix + ".total"] = Number(total, kUnitBytes);
  values[prefix + ".used"] = Number(used, kUnitBytes);
  values[prefix + ".free"] = Number(free, kUnitBytes);
  values[prefix + ".percent"] = Number(percent, kUnitPercent);
}

}  // namespace

struct RemoteMounts::Question {
  std::mutex mutex;
  std::optional<struct statvfs> answer;
  std::optional<std::chrono::steady_clock::time_point> asked;  // set while a thread waits
};

RemoteMounts::RemoteMounts() = default;
RemoteMounts::~RemoteMounts() = default;

std::optional<struct statvfs> RemoteMounts::Latest(const std::filesystem::path& point,
                                                   std::chrono::steady_clock::time_point now) {
  std::shared_ptr<Question>& question = questions_[point.string()];
  if (!question) question = std::make_shared<Question>();
  seen_.insert(point.string());
  std::lock_guard lock(question->mutex);
  // A server that has kept the question waiting this long is as good as gone.
  if (question->asked && now - *question->asked > kGiveUpAfter) return std::nullopt;
  const std::optional<struct statvfs> answer = question->answer;
  if (!question->asked) {
    question->asked = now;
    try {
      std::thread([question, point] {
        const std::optional<struct statvfs> status = AskSpace(point);
        std::lock_guard answered(question->mutex);
        question->answer = status;
        question->asked.reset();
      }).detach();
    } catch (const std::system_error&) {
      question->asked.reset();
    }
  }
  return answer;
}

void RemoteMounts::Forget() {
  // A question still waiting is kept, so that a point mounted again asks no second one.
  std::erase_if(questions_, [this](const auto& entry) {
    if (seen_.contains(entry.first)) return false;
    std::lock_guard lock(entry.second->mutex);
    return !entry.second->asked;
  });
  seen_.clear();
}

void AddMounts(const std::filesystem::path& root, const ValueRequest& request, RemoteMounts& remote,
               std::chrono::steady_clock::time_point now, Values& values) {
  constexpr std::size_t kPointColumn = 1;
  constexpr std::size_t kTypeColumn = 2;
  const std::optional<FileText> table = ReadMountTable(root);
  std::set<std::string> seen;
  if (table) {
    for (std::string_view line : Lines(table->text, table->whole)) {
      const std::vector<std::string_view> words = Words(line);
      if (words.size() <= kTypeColumn) continue;
      const std::string mount_point = UnescapeMountPath(words[kPointColumn]);
      const Reach reach = HowToReach(words[kTypeColumn], mount_point);
      if (!mount_point.starts_with('/') || reach == Reach::None) continue;
      // A file system mounted over another hides it; statvfs sees the one on top, once.
      if (!seen.insert(mount_point).second) continue;
      // Only the file systems a name asks for are asked for their space; a point with a dot
      // in it makes names of more parts than a pattern's, so it is always asked.
      const std::string prefix = "fs." + NamePart(mount_point, true);
      if (mount_point.find('.') == std::string::npos && !request.Reaches(prefix + ".*")) continue;
      const std::filesystem::path point = UnderRoot(root, mount_point);
      if (reach == Reach::Local) {
        AddMount(prefix, AskSpace(point), values);
        continue;
      }
      // Until the first answer, the names are there with nothing in them.
      AddMount(prefix, remote.Latest(point, now), values);
    }
  }
  remote.Forget();
}

}  // namespace show
