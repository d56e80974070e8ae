#include "hid/path_table.h"

#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

namespace hid {
namespace {

class PathTable {
 public:
  const char16_t* Keep(std::u16string_view path) {
    try {
      std::lock_guard lock(mutex_);
      // A path already held costs a lookup, not a copy.
      auto held = paths_.find(path);
      if (held == paths_.end()) held = paths_.emplace(path).first;
      return held->c_str();
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  std::size_t Size() {
    std::lock_guard lock(mutex_);
    return paths_.size();
  }

 private:
  // Hashes a stored path and a looked-up view alike, so a lookup needs no string.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view path) const {
      return std::hash<std::u16string_view>{}(path);
    }
  };

  std::mutex mutex_;
  std::unordered_set<std::u16string, PathHash, std::equal_to<>> paths_;
};

// Never destroyed: the paths must outlive every static destructor of the process. Null when
// there was no memory for the table.
PathTable* Paths() {
  static PathTable* table = new (std::nothrow) PathTable;
  return table;
}

}  // namespace

const char16_t* KeepPath(std::u16string_view path) {
  PathTable* table = Paths();
  return table ? table->Keep(path) : nullptr;
}

std::size_t KeptPaths() {
  PathTable* table = Paths();
  return table ? table->Size() : 0;
}

}  // namespace hid
