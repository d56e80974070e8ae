// Presence queries: what HID hardware is attached, from device paths alone.
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "exports/klav.h"
#include "hid/device_path.h"
#include "hid/interface_list.h"

namespace {

// The queries look at member indexes 0 to 100 only.
constexpr platform::DWORD kPresenceWalkLimit = 101;

struct HeadsetIds {
  std::uint16_t vendorId;
  std::uint16_t productId;
};
constexpr HeadsetIds kHeadsets[] = {{0x0BB4, 0x2C87}, {0x2833, 0x0021}, {0x2833, 0x0001}};

// Every path handed out stays valid until the process ends. A path seen before is handed out
// again from the buffer that already holds it, so a host that polls does not grow the table.
class PathTable {
 public:
  // The stored copy of `path`, or null when there is no memory for it.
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

using hid::Low16;

extern "C" {

int IsDeviceConnect(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
                    std::uint32_t collection) {
  bool found = false;
  hid::ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD, std::u16string_view path) {
    found = hid::DevicePathLooselyMatches(path, Low16(vendorId), Low16(productId),
                                          Low16(interfaceNumber), Low16(collection));
    return found;
  });
  return found ? 1 : 0;
}

int IsDeviceConnect_Number(std::uint32_t vendorId, std::uint32_t productId,
                           std::uint32_t interfaceNumber, std::uint32_t collection) {
  int count = 0;
  hid::ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD, std::u16string_view path) {
    count += hid::DevicePathMatches(path, Low16(vendorId), Low16(productId), Low16(interfaceNumber),
                                    Low16(collection));
    return false;
  });
  return count;
}

int GetConnectedHidDevices(const klav_wchar** paths) {
  if (paths == nullptr) return 0;
  PathTable* table = Paths();
  hid::ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD index, std::u16string_view path) {
    // Without memory for the path its entry stays as the caller left it.
    if (const char16_t* kept = table ? table->Keep(path) : nullptr)
      paths[index] = reinterpret_cast<const klav_wchar*>(kept);
    return false;
  });
  return 1;
}

int IsVRFound() {
  bool found = false;
  hid::ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD, std::u16string_view path) {
    for (const HeadsetIds& headset : kHeadsets)
      found = found || hid::DevicePathHasIds(path, headset.vendorId, headset.productId);
    return found;
  });
  return found ? 1 : 0;
}

}  // extern "C"
