#include "hid/path_table.h"

#include <exception>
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
      return paths_.emplace(path).first->c_str();
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  std::size_t Size() {
    std::lock_guard lock(mutex_);
    return paths_.size();
  }

 private:
  std::mutex mutex_;
  std::unordered_set<std::u16string> paths_;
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
