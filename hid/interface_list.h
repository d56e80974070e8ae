// A pass over the HID device interfaces present in the system.
#pragma once

#include <memory>
#include <string_view>

#include "hid/platform.h"

namespace hid {

// The platform's list of present HID interfaces, destroyed once when the pass ends.
class InterfaceList {
 public:
  enum class Member { End, Skipped, Found };

  InterfaceList();
  ~InterfaceList();
  InterfaceList(const InterfaceList&) = delete;
  InterfaceList& operator=(const InterfaceList&) = delete;

  // Fetches the device path of the interface at `index`. End: no interface there, the pass is
  // over. Skipped: its detail record could not be had. Found: Path() holds it until the next call.
  Member Fetch(platform::DWORD index);
  std::u16string_view Path() const { return path_; }

 private:
  platform::GUID guid_{};
  platform::HDEVINFO list_;
  std::unique_ptr<std::uint8_t[]> detail_;
  std::u16string_view path_;
};

// Calls visit(index, path) for the interfaces at member indexes below `memberLimit` until it
// answers true or the interfaces run out; an interface whose detail cannot be fetched is passed
// over.
template <typename Visit>
void ForEachInterface(platform::DWORD memberLimit, Visit&& visit) {
  InterfaceList list;
  for (platform::DWORD index = 0; index < memberLimit; ++index) {
    InterfaceList::Member member = list.Fetch(index);
    if (member == InterfaceList::Member::End) return;
    if (member == InterfaceList::Member::Found && visit(index, list.Path())) return;
  }
}

}  // namespace hid
