// A /proc and /sys fixture tree under a temporary root, for the system values to read.
#pragma once

#include <filesystem>
#include <string>

namespace fixture {

class SystemTree {
 public:
  SystemTree();
  ~SystemTree();
  SystemTree(const SystemTree&) = delete;
  SystemTree& operator=(const SystemTree&) = delete;

  // `file` (an absolute path of the system, such as "/proc/stat") holds exactly `text`.
  void Write(const std::string& file, const std::string& text);
  void MakeFolder(const std::string& folder);
  void MakeFifo(const std::string& file);
  void MakeLink(const std::string& file, const std::filesystem::path& target);
  void Remove(const std::string& file);
  // A regular file of `bytes` zero bytes that takes no room on the disk.
  void MakeSparse(const std::string& file, std::uintmax_t bytes);

  std::filesystem::path Path(const std::string& file) const;
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace fixture
