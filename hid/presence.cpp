// Presence queries: what HID hardware is attached, from device paths alone.
#include "exports/klav.h"
#include "hid/device_path.h"
#include "hid/interface_list.h"
#include "hid/path_table.h"

namespace {

// The queries look at member indexes 0 to 100 only.
constexpr platform::DWORD kPresenceWalkLimit = 101;

struct HeadsetIds {
  std::uint16_t vendorId;
  std::uint16_t productId;
};
// An entry counts only as a whole pair: a path with vendor 0x2833 and product 0x2C87 matches none
// of these.
constexpr HeadsetIds kHeadsets[] = {{0x0BB4, 0x2C87}, {0x2833, 0x0021}, {0x2833, 0x0001}};

}  // namespace

using hid::Low16;

extern "C" {

int IsDeviceConnect(std::uint32_t vendorId, std::uint32_t productId, std::uint32_t interfaceNumber,
                    std::uint32_t collection) {
  bool found = false;
  hid::ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD, std::u16string_view path) {
    // Plain assignment is enough because returning true ends the walk at the first hit; if the
    // walk went on, the next path would overwrite it.
    found = hid::DevicePathLooselyMatches(path, Low16(vendorId), Low16(productId),
                                          Low16(interfaceNumber), Low16(collection));
    return found;
  });
  return found ? 1 : 0;
}

// Returns false for each path so that the walk covers them all. The matcher is not the loose one
// of IsDeviceConnect, so the two answers need not agree.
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

// The caller's array needs room for 101 entries, since each path is stored at its member index.
// Indexes without a path are not written, and the result is 1 even when nothing was stored, so
// entries should be set to null beforehand.
int GetConnectedHidDevices(const klav_wchar** paths) {
  if (paths == nullptr) return 0;
  hid::ForEachInterface(kPresenceWalkLimit, [&](platform::DWORD index, std::u16string_view path) {
    // Without memory for the path its entry stays as the caller left it.
    if (const char16_t* kept = hid::KeepPath(path))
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
