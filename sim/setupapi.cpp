// The simulated SetupAPI: device-interface lists over the bus, as a walk of the HID class sees
// them.
#include <cstddef>
#include <cstring>
#include <new>

#include "hid/platform.h"
#include "sim/bus_state.h"

namespace platform {

using namespace sim;

// Builds a list of the interfaces attached at this moment. The function-level try turns a failed
// allocation into an error code and the call's failure value, as a C interface must not let an
// exception out.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, void* hwndParent,
                              DWORD flags) try {
  // This call reports failure as INVALID_HANDLE_VALUE, not as a null handle, so the value is
  // handed over explicitly.
  auto failed = reinterpret_cast<std::int64_t>(INVALID_HANDLE_VALUE);
  Entry e(Op::GetClassDevs, nullptr, failed);
  e.call.a = flags;
  // A fault set for this call answers before the arguments are looked at, here and in the
  // functions below.
  if (e.fault) return e.Return<HDEVINFO>(*e.fault);
  bool ok = classGuid && std::memcmp(classGuid, &GUID_DEVINTERFACE_HID, sizeof(GUID)) == 0 &&
            !enumerator && !hwndParent && (flags & DIGCF_DEVICEINTERFACE);
  if (!ok) return e.Fail<HDEVINFO>(ERROR_INVALID_PARAMETER, failed);
  // The list holds bus indexes, not positions among the attached interfaces. With slot 1 of three
  // detached it holds 0 and 2, so member 1 of the list is bus slot 2. An interface attached later
  // does not join it.
  ListObject present;
  for (std::size_t index = 0; index < S().bus.size(); ++index)
    if (!S().detached[index]) present.members.push_back(index);
  HANDLE list = NewHandle(std::move(present));
  return e.Return<HDEVINFO>(reinterpret_cast<std::int64_t>(list));
} catch (const std::bad_alloc&) {
  LastError() = ERROR_NOT_ENOUGH_MEMORY;
  return INVALID_HANDLE_VALUE;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, void* deviceInfoData, const GUID* classGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData) {
  Entry e(Op::EnumInterfaces, list);
  e.call.a = memberIndex;
  if (e.fault) return e.Return<BOOL>(*e.fault);
  ListObject* members = Find<ListObject>(list);
  if (!members || deviceInfoData || !classGuid || !interfaceData)
    return e.Fail<BOOL>(ERROR_INVALID_HANDLE);
  // The caller must fill in cbSize before the call; the structure is not written to until this
  // check has passed.
  if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return e.Fail<BOOL>(ERROR_INVALID_USER_BUFFER);
  // The normal end of a walk: the caller counts memberIndex up from 0 until it gets this error.
  if (memberIndex >= members->members.size()) return e.Fail<BOOL>(ERROR_NO_MORE_ITEMS);
  interfaceData->InterfaceClassGuid = *classGuid;
  interfaceData->Flags = 1;
  // Carries the list position to SetupDiGetDeviceInterfaceDetailW, which has no index argument and
  // reads it back from here.
  interfaceData->Reserved = memberIndex;
  return e.Return<BOOL>(1);
}

// Meant to be called twice: first with no buffer and size 0, which fails with
// ERROR_INSUFFICIENT_BUFFER but reports the size, then with a buffer of that size, which receives
// the path.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData) {
  Entry e(Op::GetInterfaceDetail, list);
  e.call.a = detailSize;
  e.call.b = detail ? 1 : 0;
  if (e.fault) return e.Return<BOOL>(*e.fault);
  ListObject* members = Find<ListObject>(list);
  if (!members || !interfaceData || interfaceData->Reserved >= members->members.size() ||
      deviceInfoData)
    return e.Fail<BOOL>(ERROR_INVALID_PARAMETER);
  const Interface& interface = S().bus[members->members[interfaceData->Reserved]];
  // SizeUnknown fails both steps, while FetchFails lets the size query through and fails the call
  // that brings a buffer.
  if (interface.detailFault == DetailFault::SizeUnknown ||
      (detail && interface.detailFault == DetailFault::FetchFails))
    return e.Fail<BOOL>(ERROR_INVALID_PARAMETER);
  constexpr DWORD kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  // Counted in bytes, with the terminator: a path of 10 characters needs the offset plus 11 *
  // sizeof(WCHAR).
  DWORD required = kPathOffset + static_cast<DWORD>((interface.path.size() + 1) * sizeof(WCHAR));
  if (!detail) {
    if (detailSize != 0) return e.Fail<BOOL>(ERROR_INVALID_USER_BUFFER);
    if (requiredSize) *requiredSize = required;
    return e.Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER);
  }
  // cbSize is the fixed size of the structure; the size of the whole buffer comes in detailSize.
  if (detail->cbSize != kDetailDataSize) return e.Fail<BOOL>(ERROR_INVALID_USER_BUFFER);
  if (detailSize < required) {
    if (requiredSize) *requiredSize = required;
    return e.Fail<BOOL>(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(reinterpret_cast<std::uint8_t*>(detail) + kPathOffset, interface.path.c_str(),
              required - kPathOffset);
  if (requiredSize) *requiredSize = required;
  e.KeepPath(interface.path);
  return e.Return<BOOL>(1);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list) {
  Entry e(Op::DestroyList, list);
  if (e.fault) return e.Return<BOOL>(*e.fault);
  if (!Find<ListObject>(list)) return e.Fail<BOOL>(ERROR_INVALID_HANDLE);
  // Erased only after the lookup has shown that the handle is a list, so a file or event handle
  // passed here stays in the table.
  S().handles.erase(reinterpret_cast<std::uintptr_t>(list));
  return e.Return<BOOL>(1);
}

}  // namespace platform
