/*
 * Builds a throwaway folder tree that plays the root of a system. The constructor makes a uniquely
 * named folder under the temporary directory, or throws, and the destructor deletes it with its
 * contents. The file names given to the other methods go through Path.
 */
#include "tests/values/system_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace fixture {

namespace fs = std::filesystem;

SystemTree::SystemTree() {
  std::string pattern = (fs::temp_directory_path() / "klav-values-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

SystemTree::~SystemTree() {
  std::error_code error;
  fs::remove_all(root_, error);
}

fs::path SystemTree::Path(const std::string& file) const {
  // relative_path drops the leading slash. Joining an absolute path would replace root_, so
  // "/proc/stat" would name the real file.
  return root_ / fs::path(file).relative_path();
}

void SystemTree::Write(const std::string& file, const std::string& text) {
  const fs::path path = Path(file);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void SystemTree::MakeFolder(const std::string& folder) {
  fs::create_directories(Path(folder));
}

void SystemTree::MakeFifo(const std::string& file) {
  const fs::path path = Path(file);
  fs::create_directories(path.parent_path());
  // mkfifo refuses a name that exists, so an earlier file goes first.
  fs::remove(path);
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

void SystemTree::MakeLink(const std::string& file, const fs::path& target) {
  const fs::path path = Path(file);
  fs::create_directories(path.parent_path());
  fs::remove(path);
  fs::create_symlink(target, path);
}

void SystemTree::Remove(const std::string& file) {
  fs::remove_all(Path(file));
}

void SystemTree::MakeSparse(const std::string& file, std::uintmax_t bytes) {
  Write(file, "");
  fs::resize_file(Path(file), bytes);
}

}  // namespace fixture
