// Presence queries: what HID hardware is attached, from device paths alone.
#include "hid/presence.h"

#include "hid/device_path.h"
#include "hid/interface_list.h"
#include "hid/path_table.h"

namespace hid {
namespace {

// Also bounds the indexes ListConnected writes: hosts are told to provide room for 101 entries, so
// a higher limit could write past the end of their arrays.
constexpr platform::DWORD kPresenceWalkLimit = 101;

struct HeadsetIds {
  std::uint16_t vendorId;
  std::uint16_t productId;
};
constexpr HeadsetIds kHeadsets[] = {{0x0BB4, 0x2C87}, {0x2833, 0x0021}, {0x2833, 0x0001}};

}  // namespace

bool IsConnected(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t interfaceNumber,
                 std::uint16_t collection) {
  bool found = false;
  ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD, std::u16string_view path) {
    // Assigned rather than accumulated, so the walk has to end at the first match: returning true
    // stops it before a later path can overwrite the result.
    found = DevicePathLooselyMatches(path, vendorId, productId, interfaceNumber, collection);
    return found;
  });
  return found;
}

int CountConnected(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t interfaceNumber,
                   std::uint16_t collection) {
  int count = 0;
  ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD, std::u16string_view path) {
    // The bool adds 0 or 1, and returning false keeps the walk going, so two matching paths give
    // 2.
    count += DevicePathMatches(path, vendorId, productId, interfaceNumber, collection);
    return false;
  });
  return count;
}

void ListConnected(const klav_wchar** paths) {
  ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD index, std::u16string_view path) {
    // Without memory for the path its entry stays as the caller left it.
    if (const char16_t* kept = KeepPath(path))
      paths[index] = reinterpret_cast<const klav_wchar*>(kept);
    return false;
  });
}

bool HeadsetFound() {
  bool found = false;
  ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD, std::u16string_view path) {
    // One matching pair is enough: once found is true, the || skips the path test for the
    // remaining pairs.
    for (const HeadsetIds& headset : kHeadsets)
      found = found || DevicePathHasIds(path, headset.vendorId, headset.productId);
    return found;
  });
  return found;
}

}  // namespace hid
