/*
 * Walks the present HID interfaces by index and keeps the current one's path in a buffer that the
 * next Fetch replaces. The constructor takes the list and the destructor releases it; if it could
 * not be had, the first Fetch answers End.
 */
#include "hid/interface_list.h"

#include <cstddef>
#include <new>

namespace hid {

using namespace platform;

namespace {
constexpr DWORD kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
}

InterfaceList::InterfaceList() {
  HidD_GetHidGuid(&guid_);
  list_ = SetupDiGetClassDevsW(&guid_, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

InterfaceList::~InterfaceList() {
  if (list_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(list_);
}

InterfaceList::Member InterfaceList::Fetch(DWORD index) {
  detail_.reset();
  path_ = {};
  if (list_ == INVALID_HANDLE_VALUE) return Member::End;

  SP_DEVICE_INTERFACE_DATA interface {};
  interface.cbSize = sizeof interface;
  // Any enumeration failure ends the pass, not just running out of items.
  if (!SetupDiEnumDeviceInterfaces(list_, nullptr, &guid_, index, &interface)) return Member::End;

  DWORD required = 0;
  // This call only asks for the size; its failure is expected, and required staying 0 leads to
  // Skipped.
  SetupDiGetDeviceInterfaceDetailW(list_, &interface, nullptr, 0, &required, nullptr);
  if (required < kPathOffset + sizeof(WCHAR)) return Member::Skipped;
  detail_.reset(new (std::nothrow) std::uint8_t[required]);
  if (!detail_) return Member::Skipped;
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detail_.get());
  // The fixed record size, not the allocated one.
  detail->cbSize = kDetailDataSize;
  if (!SetupDiGetDeviceInterfaceDetailW(list_, &interface, detail, required, nullptr, nullptr)) {
    detail_.reset();
    return Member::Skipped;
  }
  // The path ends at its terminator or at the end of the buffer, whichever comes first.
  const WCHAR* chars = detail->DevicePath;
  // With required at 24 and the path at offset 4, 10 characters fit.
  std::size_t capacity = (required - kPathOffset) / sizeof(WCHAR);
  std::size_t length = 0;
  while (length < capacity && chars[length] != 0) ++length;
  path_ = std::u16string_view(chars, length);
  return Member::Found;
}

}  // namespace hid
