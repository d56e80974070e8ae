// The simulated platform: the seam's operations over a virtual HID bus.
//
// It checks what the real platform checks (record sizes, handles, access rights) and fails the
// same way, logs every call in order, and lets tests inject faults per call or per interface.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "hid/platform.h"
#include "sim/sim.h"

namespace sim {
namespace {

using namespace platform;

constexpr GUID kHidGuid = {
    0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr DWORD kErrorGenFailure = 31;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorIoIncomplete = 996;
constexpr DWORD kErrorInvalidUserBuffer = 1784;
constexpr ULONG_PTR kStatusPending = 0x103;
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;

struct FileObject {
  std::size_t interface;
  DWORD access;
  DWORD flags;
};
struct EventObject {
  bool manualReset;
  bool signalled;
};
struct ListObject {
  std::size_t members;
};
using Object = std::variant<FileObject, EventObject, ListObject>;

struct Pending {
  HANDLE file;
  OVERLAPPED* overlapped;
  std::uint8_t* buffer;
  DWORD length;
  bool cancelled;
};

struct Fault {
  int remaining = 0;
  std::optional<std::int64_t> answer;
};

// A fault by position: the call with this number fails, once or with every later call.
struct CallFault {
  std::uint64_t number = 0;
  bool onward = false;
};

struct State {
  std::mutex mutex;
  std::vector<Interface> bus;
  std::map<std::uintptr_t, Object> handles;
  std::uintptr_t nextHandle = 0x100;
  std::vector<Call> log;
  std::map<Op, Fault> faults;
  std::optional<CallFault> callFault;
  // Calls that reached the bus, logged or not: the numbering of FailCallAt.
  std::uint64_t calls = 0;
  std::vector<Pending> pending;
  bool realTime = false;
  bool logging = true;
  std::uint64_t virtualUs = 0;
  std::uint32_t sleepShortfallUs = 0;
};

State& S() {
  static State state;
  return state;
}

thread_local DWORD lastError = 0;

std::uintptr_t Key(HANDLE handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename T>
T* Find(HANDLE handle) {
  auto it = S().handles.find(Key(handle));
  if (it == S().handles.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

HANDLE NewHandle(Object object) {
  State& s = S();
  std::uintptr_t value = s.nextHandle;
  s.nextHandle += 4;
  s.handles.emplace(value, object);
  return reinterpret_cast<HANDLE>(value);
}

// Consumes a pending fault of the operation: the value it must answer instead of working.
std::optional<std::int64_t> TakeFault(Op op, std::int64_t failure) {
  State& s = S();
  if (s.callFault && s.calls >= s.callFault->number &&
      (s.callFault->onward || s.calls == s.callFault->number)) {
    if (!s.callFault->onward) s.callFault.reset();
    lastError = kErrorGenFailure;
    return failure;
  }
  auto it = s.faults.find(op);
  if (it == S().faults.end() || it->second.remaining <= 0) return std::nullopt;
  --it->second.remaining;
  lastError = kErrorGenFailure;
  return it->second.answer.value_or(failure);
}

std::int64_t Record(Call call, std::int64_t result) {
  ++S().calls;
  call.result = result;
  if (S().logging) S().log.push_back(std::move(call));
  return result;
}

void AdvanceTime(DWORD ms) {
  S().virtualUs += std::uint64_t{ms} * 1000;
}

// The file object behind a handle together with its interface, or null.
struct Opened {
  FileObject* file;
  Interface* interface;
};
Opened OpenedFile(HANDLE handle) {
  FileObject* file = Find<FileObject>(handle);
  if (!file) {
    lastError = ERROR_INVALID_HANDLE;
    return {nullptr, nullptr};
  }
  return {file, &S().bus[file->interface]};
}

void Signal(HANDLE event) {
  if (auto* e = Find<EventObject>(event)) e->signalled = true;
}

void Complete(OVERLAPPED* overlapped, ULONG_PTR status, ULONG_PTR transferred) {
  overlapped->Internal = status;
  overlapped->InternalHigh = transferred;
  Signal(overlapped->hEvent);
}

std::size_t CopyReport(const std::vector<std::uint8_t>& report, std::uint8_t* buffer,
                       DWORD length) {
  std::size_t n = std::min<std::size_t>(report.size(), length);
  std::memcpy(buffer, report.data(), n);
  return n;
}

using ReportCall = bool (Device::*)(std::span<std::uint8_t>);

BOOLEAN ReadReport(Op op, HANDLE device, void* report, ULONG length, ReportCall call,
                   DWORD needAccess) {
  std::lock_guard lock(S().mutex);
  Call c{op, device};
  c.a = length;
  if (auto fault = TakeFault(op, 0)) return static_cast<BOOLEAN>(Record(std::move(c), *fault));
  Opened f = OpenedFile(device);
  bool ok = f.file && report && length > 0 && (f.file->access & needAccess) == needAccess;
  if (ok) {
    auto* bytes = static_cast<std::uint8_t*>(report);
    ok = (f.interface->device.get()->*call)({bytes, length});
    if (ok) c.data.assign(bytes, bytes + length);
  }
  return static_cast<BOOLEAN>(Record(std::move(c), ok ? 1 : 0));
}

using WriteReportCall = bool (Device::*)(std::span<const std::uint8_t>);

BOOLEAN WriteReport(Op op, HANDLE device, const void* report, ULONG length, WriteReportCall call,
                    DWORD needAccess) {
  std::lock_guard lock(S().mutex);
  Call c{op, device};
  c.a = length;
  if (report) {
    auto* bytes = static_cast<const std::uint8_t*>(report);
    c.data.assign(bytes, bytes + length);
  }
  if (auto fault = TakeFault(op, 0)) return static_cast<BOOLEAN>(Record(std::move(c), *fault));
  Opened f = OpenedFile(device);
  bool ok = f.file && report && length > 0 && (f.file->access & needAccess) == needAccess;
  if (ok)
    ok = (f.interface->device.get()->*call)(
        std::span(static_cast<const std::uint8_t*>(report), length));
  return static_cast<BOOLEAN>(Record(std::move(c), ok ? 1 : 0));
}

BOOLEAN ReadString(Op op, HANDLE device, void* buffer, ULONG length,
                   std::u16string (Device::*text)() const) {
  std::lock_guard lock(S().mutex);
  Call c{op, device};
  c.a = length;
  if (auto fault = TakeFault(op, 0)) return static_cast<BOOLEAN>(Record(std::move(c), *fault));
  Opened f = OpenedFile(device);
  std::u16string value = f.file ? (f.interface->device.get()->*text)() : std::u16string();
  std::size_t bytes = (value.size() + 1) * sizeof(char16_t);
  bool ok = f.file && buffer && length >= bytes;
  if (ok) std::memcpy(buffer, value.c_str(), bytes);
  return static_cast<BOOLEAN>(Record(std::move(c), ok ? 1 : 0));
}

}  // namespace

const char* OpName(Op op) {
  static const char* const names[] = {
      "HidD_GetHidGuid",
      "SetupDiGetClassDevsW",
      "SetupDiEnumDeviceInterfaces",
      "SetupDiGetDeviceInterfaceDetailW",
      "SetupDiDestroyDeviceInfoList",
      "CreateFileW",
      "HidD_GetAttributes",
      "HidD_SetOutputReport",
      "HidD_GetInputReport",
      "HidD_GetFeature",
      "HidD_SetFeature",
      "HidD_FlushQueue",
      "HidD_GetManufacturerString",
      "HidD_GetProductString",
      "HidD_GetSerialNumberString",
      "ReadFile",
      "WriteFile",
      "GetOverlappedResult",
      "CancelIo",
      "CloseHandle",
      "CreateEventW",
      "WaitForSingleObject",
      "ResetEvent",
      "Sleep",
  };
  return names[static_cast<int>(op)];
}

std::u16string MakePath(std::uint16_t vendorId, std::uint16_t productId,
                        std::optional<unsigned> interfaceNumber,
                        std::optional<unsigned> collection) {
  char text[96];
  int n = std::snprintf(text, sizeof text, "\\\\?\\hid#vid_%04x&pid_%04x", vendorId, productId);
  if (interfaceNumber) n += std::snprintf(text + n, sizeof text - n, "&mi_%02x", *interfaceNumber);
  if (collection) n += std::snprintf(text + n, sizeof text - n, "&col%02x", *collection);
  std::snprintf(text + n, sizeof text - n, "#7&2f1c0a4b&0&0000#");
  std::u16string path(text, text + std::strlen(text));
  return path + u"{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

void Reset() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.bus.clear();
  std::erase_if(s.handles, [](const auto& entry) {
    return !std::holds_alternative<EventObject>(entry.second);
  });
  for (auto& [key, object] : s.handles) std::get<EventObject>(object).signalled = false;
  s.log.clear();
  s.faults.clear();
  s.callFault.reset();
  s.pending.clear();
  s.realTime = false;
  s.logging = true;
  s.virtualUs = 0;
  s.sleepShortfallUs = 0;
  lastError = 0;
}

std::size_t Attach(Interface interface) {
  std::lock_guard lock(S().mutex);
  S().bus.push_back(std::move(interface));
  return S().bus.size() - 1;
}

std::size_t AttachHid(std::uint16_t vendorId, std::uint16_t productId,
                      std::optional<unsigned> interfaceNumber, std::optional<unsigned> collection) {
  Interface interface;
  interface.path = MakePath(vendorId, productId, interfaceNumber, collection);
  interface.vendorId = vendorId;
  interface.productId = productId;
  interface.device = std::make_shared<HidDevice>();
  return Attach(std::move(interface));
}

Interface& InterfaceAt(std::size_t index) {
  std::lock_guard lock(S().mutex);
  return S().bus.at(index);
}

void SetReportedIds(std::size_t index, std::uint16_t vendorId, std::uint16_t productId) {
  std::lock_guard lock(S().mutex);
  S().bus.at(index).vendorId = vendorId;
  S().bus.at(index).productId = productId;
}

void FailNext(Op op, int times) {
  std::lock_guard lock(S().mutex);
  S().faults[op] = Fault{times, std::nullopt};
}

void AnswerNext(Op op, std::int64_t answer, int times) {
  std::lock_guard lock(S().mutex);
  S().faults[op] = Fault{times, answer};
}

void FailCallAt(std::size_t number, bool onward) {
  std::lock_guard lock(S().mutex);
  S().callFault = CallFault{S().calls + number, onward};
}

void ClearFaults() {
  std::lock_guard lock(S().mutex);
  S().faults.clear();
  S().callFault.reset();
}

std::vector<HANDLE> OpenFiles() {
  std::lock_guard lock(S().mutex);
  std::vector<HANDLE> files;
  for (const auto& [key, object] : S().handles)
    if (std::holds_alternative<FileObject>(object)) files.push_back(reinterpret_cast<HANDLE>(key));
  return files;
}

std::size_t OpenLists() {
  std::lock_guard lock(S().mutex);
  return std::count_if(S().handles.begin(), S().handles.end(), [](const auto& entry) {
    return std::holds_alternative<ListObject>(entry.second);
  });
}

std::size_t PendingTransfers() {
  std::lock_guard lock(S().mutex);
  return S().pending.size();
}

bool EventSignalled(HANDLE event) {
  std::lock_guard lock(S().mutex);
  auto* e = Find<EventObject>(event);
  return e && e->signalled;
}

void SendInput(std::size_t index, std::vector<std::uint8_t> report) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
    FileObject* file = Find<FileObject>(it->file);
    if (it->buffer && !it->cancelled && file && file->interface == index) {
      Complete(it->overlapped, 0, CopyReport(report, it->buffer, it->length));
      s.pending.erase(it);
      return;
    }
  }
  if (auto* device = dynamic_cast<HidDevice*>(s.bus.at(index).device.get()))
    device->QueueInput(std::move(report));
}

const std::vector<Call>& Log() {
  return S().log;
}

std::vector<Call> Calls(Op op) {
  std::lock_guard lock(S().mutex);
  std::vector<Call> calls;
  std::copy_if(S().log.begin(), S().log.end(), std::back_inserter(calls),
               [op](const Call& c) { return c.op == op; });
  return calls;
}

void ClearLog() {
  std::lock_guard lock(S().mutex);
  S().log.clear();
}

void SetLogging(bool on) {
  std::lock_guard lock(S().mutex);
  S().logging = on;
}

void SetSleepShortfall(std::uint32_t microseconds) {
  std::lock_guard lock(S().mutex);
  S().sleepShortfallUs = microseconds;
}

void SetRealTime(bool on) {
  std::lock_guard lock(S().mutex);
  S().realTime = on;
}

std::uint64_t ElapsedMs() {
  std::lock_guard lock(S().mutex);
  return S().virtualUs / 1000;
}

}  // namespace sim

namespace platform {

using sim::Call;
using sim::Op;
using namespace sim;

void HidD_GetHidGuid(GUID* hidGuid) {
  std::lock_guard lock(S().mutex);
  *hidGuid = kHidGuid;
  Record(Call{Op::GetHidGuid}, 0);
}

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, void* hwndParent,
                              DWORD flags) {
  std::lock_guard lock(S().mutex);
  Call c{Op::GetClassDevs};
  c.a = flags;
  auto failed = reinterpret_cast<std::int64_t>(INVALID_HANDLE_VALUE);
  if (auto fault = TakeFault(Op::GetClassDevs, failed))
    return reinterpret_cast<HDEVINFO>(Record(std::move(c), *fault));
  bool ok = classGuid && std::memcmp(classGuid, &kHidGuid, sizeof(GUID)) == 0 && !enumerator &&
            !hwndParent && (flags & DIGCF_DEVICEINTERFACE);
  if (!ok) {
    lastError = kErrorInvalidParameter;
    return reinterpret_cast<HDEVINFO>(Record(std::move(c), failed));
  }
  HANDLE list = NewHandle(ListObject{S().bus.size()});
  return reinterpret_cast<HDEVINFO>(Record(std::move(c), reinterpret_cast<std::int64_t>(list)));
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, void* deviceInfoData, const GUID* classGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData) {
  std::lock_guard lock(S().mutex);
  Call c{Op::EnumInterfaces, list};
  c.a = memberIndex;
  if (auto fault = TakeFault(Op::EnumInterfaces, 0)) return static_cast<BOOL>(Record(c, *fault));
  ListObject* members = Find<ListObject>(list);
  if (!members || deviceInfoData || !classGuid || !interfaceData) {
    lastError = ERROR_INVALID_HANDLE;
    return static_cast<BOOL>(Record(c, 0));
  }
  if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    lastError = kErrorInvalidUserBuffer;
    return static_cast<BOOL>(Record(c, 0));
  }
  if (memberIndex >= members->members) {
    lastError = ERROR_NO_MORE_ITEMS;
    return static_cast<BOOL>(Record(c, 0));
  }
  interfaceData->InterfaceClassGuid = *classGuid;
  interfaceData->Flags = 1;
  interfaceData->Reserved = memberIndex;
  return static_cast<BOOL>(Record(c, 1));
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData) {
  std::lock_guard lock(S().mutex);
  Call c{Op::GetInterfaceDetail, list};
  c.a = detailSize;
  c.b = detail ? 1 : 0;
  if (auto fault = TakeFault(Op::GetInterfaceDetail, 0))
    return static_cast<BOOL>(Record(c, *fault));
  ListObject* members = Find<ListObject>(list);
  if (!members || !interfaceData || interfaceData->Reserved >= members->members || deviceInfoData) {
    lastError = kErrorInvalidParameter;
    return static_cast<BOOL>(Record(c, 0));
  }
  const Interface& interface = S().bus[interfaceData->Reserved];
  if (interface.detailFault == DetailFault::SizeUnknown ||
      (detail && interface.detailFault == DetailFault::FetchFails)) {
    lastError = kErrorInvalidParameter;
    return static_cast<BOOL>(Record(c, 0));
  }
  constexpr DWORD kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  DWORD required = kPathOffset + static_cast<DWORD>((interface.path.size() + 1) * sizeof(WCHAR));
  if (!detail) {
    if (detailSize != 0) {
      lastError = kErrorInvalidUserBuffer;
      return static_cast<BOOL>(Record(c, 0));
    }
    if (requiredSize) *requiredSize = required;
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return static_cast<BOOL>(Record(c, 0));
  }
  if (detail->cbSize != kDetailDataSize) {
    lastError = kErrorInvalidUserBuffer;
    return static_cast<BOOL>(Record(c, 0));
  }
  if (detailSize < required) {
    if (requiredSize) *requiredSize = required;
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return static_cast<BOOL>(Record(c, 0));
  }
  std::memcpy(reinterpret_cast<std::uint8_t*>(detail) + kPathOffset, interface.path.c_str(),
              required - kPathOffset);
  if (requiredSize) *requiredSize = required;
  c.path = interface.path;
  return static_cast<BOOL>(Record(c, 1));
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list) {
  std::lock_guard lock(S().mutex);
  Call c{Op::DestroyList, list};
  if (auto fault = TakeFault(Op::DestroyList, 0)) return static_cast<BOOL>(Record(c, *fault));
  if (!Find<ListObject>(list)) {
    lastError = ERROR_INVALID_HANDLE;
    return static_cast<BOOL>(Record(c, 0));
  }
  S().handles.erase(Key(list));
  return static_cast<BOOL>(Record(c, 1));
}

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) {
  std::lock_guard lock(S().mutex);
  Call c{Op::CreateFile};
  c.a = access;
  c.b = shareMode;
  c.c = creation;
  c.d = flagsAndAttributes;
  if (path) c.path = path;
  auto failed = reinterpret_cast<std::int64_t>(INVALID_HANDLE_VALUE);
  if (auto fault = TakeFault(Op::CreateFile, failed))
    return reinterpret_cast<HANDLE>(Record(std::move(c), *fault));
  auto it = std::find_if(S().bus.begin(), S().bus.end(),
                         [&](const Interface& i) { return path && i.path == c.path; });
  if (it == S().bus.end() || securityAttributes || templateFile || creation != OPEN_EXISTING) {
    lastError = 2;  // ERROR_FILE_NOT_FOUND
    return reinterpret_cast<HANDLE>(Record(std::move(c), failed));
  }
  if (access & it->refusedAccess) {
    lastError = kErrorAccessDenied;
    return reinterpret_cast<HANDLE>(Record(std::move(c), failed));
  }
  auto index = static_cast<std::size_t>(it - S().bus.begin());
  HANDLE file = NewHandle(FileObject{index, access, flagsAndAttributes});
  return reinterpret_cast<HANDLE>(Record(std::move(c), reinterpret_cast<std::int64_t>(file)));
}

BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) {
  std::lock_guard lock(S().mutex);
  Call c{Op::GetAttributes, device};
  if (auto fault = TakeFault(Op::GetAttributes, 0)) return static_cast<BOOLEAN>(Record(c, *fault));
  Opened f = OpenedFile(device);
  if (!f.file || !attributes || attributes->Size != sizeof(HIDD_ATTRIBUTES) ||
      f.interface->attributesFail)
    return static_cast<BOOLEAN>(Record(c, 0));
  attributes->VendorID = f.interface->vendorId;
  attributes->ProductID = f.interface->productId;
  attributes->VersionNumber = f.interface->version;
  return static_cast<BOOLEAN>(Record(c, 1));
}

BOOLEAN HidD_SetOutputReport(HANDLE device, void* report, ULONG length) {
  return WriteReport(Op::SetOutputReport, device, report, length, &Device::SetOutputReport,
                     GENERIC_WRITE);
}
BOOLEAN HidD_GetInputReport(HANDLE device, void* report, ULONG length) {
  return ReadReport(Op::GetInputReport, device, report, length, &Device::GetInputReport,
                    GENERIC_READ);
}
BOOLEAN HidD_GetFeature(HANDLE device, void* report, ULONG length) {
  return ReadReport(Op::GetFeature, device, report, length, &Device::GetFeature, 0);
}
BOOLEAN HidD_SetFeature(HANDLE device, void* report, ULONG length) {
  return WriteReport(Op::SetFeature, device, report, length, &Device::SetFeature, 0);
}

BOOLEAN HidD_FlushQueue(HANDLE device) {
  std::lock_guard lock(S().mutex);
  Call c{Op::FlushQueue, device};
  if (auto fault = TakeFault(Op::FlushQueue, 0)) return static_cast<BOOLEAN>(Record(c, *fault));
  Opened f = OpenedFile(device);
  if (f.file) f.interface->device->FlushInput();
  return static_cast<BOOLEAN>(Record(c, f.file ? 1 : 0));
}

BOOLEAN HidD_GetManufacturerString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(Op::GetManufacturerString, device, buffer, length, &Device::Manufacturer);
}
BOOLEAN HidD_GetProductString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(Op::GetProductString, device, buffer, length, &Device::Product);
}
BOOLEAN HidD_GetSerialNumberString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(Op::GetSerialNumberString, device, buffer, length, &Device::SerialNumber);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Call c{Op::ReadFile, file};
  c.a = length;
  c.b = overlapped ? 1 : 0;
  if (auto fault = TakeFault(Op::ReadFile, 0)) return static_cast<BOOL>(Record(c, *fault));
  Opened f = OpenedFile(file);
  if (!f.file || !buffer || !(f.file->access & GENERIC_READ)) {
    if (f.file) lastError = kErrorAccessDenied;
    return static_cast<BOOL>(Record(c, 0));
  }
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  bool asynchronous = overlapped && (f.file->flags & FILE_FLAG_OVERLAPPED);
  if (asynchronous) {
    if (auto* e = Find<EventObject>(overlapped->hEvent)) e->signalled = false;
  }
  auto report = f.interface->device->TakeInput();
  if (report) {
    std::size_t n = CopyReport(*report, bytes, length);
    if (transferred) *transferred = static_cast<DWORD>(n);
    if (asynchronous) Complete(overlapped, 0, n);
    c.data.assign(bytes, bytes + n);
    return static_cast<BOOL>(Record(c, 1));
  }
  if (!asynchronous) {
    // A blocking read of a silent device would never return; the simulation answers failure.
    lastError = kErrorGenFailure;
    return static_cast<BOOL>(Record(c, 0));
  }
  overlapped->Internal = kStatusPending;
  s.pending.push_back(Pending{file, overlapped, bytes, length, false});
  lastError = ERROR_IO_PENDING;
  return static_cast<BOOL>(Record(c, 0));
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD length, DWORD* transferred,
               OVERLAPPED* overlapped) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Call c{Op::WriteFile, file};
  c.a = length;
  c.b = overlapped ? 1 : 0;
  if (buffer) {
    auto* bytes = static_cast<const std::uint8_t*>(buffer);
    c.data.assign(bytes, bytes + length);
  }
  if (auto fault = TakeFault(Op::WriteFile, 0))
    return static_cast<BOOL>(Record(std::move(c), *fault));
  Opened f = OpenedFile(file);
  if (!f.file || !buffer || !(f.file->access & GENERIC_WRITE)) {
    if (f.file) lastError = kErrorAccessDenied;
    return static_cast<BOOL>(Record(std::move(c), 0));
  }
  bool asynchronous = overlapped && (f.file->flags & FILE_FLAG_OVERLAPPED);
  if (asynchronous) {
    if (auto* e = Find<EventObject>(overlapped->hEvent)) e->signalled = false;
    if (f.interface->stalls) {
      overlapped->Internal = kStatusPending;
      s.pending.push_back(Pending{file, overlapped, nullptr, length, false});
      lastError = ERROR_IO_PENDING;
      return static_cast<BOOL>(Record(std::move(c), 0));
    }
  }
  bool ok = f.interface->device->Write({static_cast<const std::uint8_t*>(buffer), length});
  if (!ok) {
    lastError = kErrorGenFailure;
    return static_cast<BOOL>(Record(std::move(c), 0));
  }
  if (transferred) *transferred = length;
  if (asynchronous) Complete(overlapped, 0, length);
  return static_cast<BOOL>(Record(std::move(c), 1));
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Call c{Op::GetOverlappedResult, file};
  c.a = static_cast<std::uint32_t>(wait);
  if (auto fault = TakeFault(Op::GetOverlappedResult, 0))
    return static_cast<BOOL>(Record(c, *fault));
  auto it = std::find_if(s.pending.begin(), s.pending.end(),
                         [&](const Pending& p) { return p.overlapped == overlapped; });
  if (it != s.pending.end()) {
    if (!it->cancelled || !wait) {
      lastError = kErrorIoIncomplete;
      return static_cast<BOOL>(Record(c, 0));
    }
    Complete(overlapped, kStatusCancelled, 0);
    s.pending.erase(it);
  }
  if (!overlapped) return static_cast<BOOL>(Record(c, 0));
  if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal == kStatusCancelled) lastError = ERROR_OPERATION_ABORTED;
  return static_cast<BOOL>(Record(c, overlapped->Internal == 0 ? 1 : 0));
}

BOOL CancelIo(HANDLE file) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Call c{Op::CancelIo, file};
  if (auto fault = TakeFault(Op::CancelIo, 0)) return static_cast<BOOL>(Record(c, *fault));
  Opened f = OpenedFile(file);
  if (!f.file) return static_cast<BOOL>(Record(c, 0));
  // A cancelled transfer completes only when its owner waits for it, as a slow driver would.
  for (Pending& p : s.pending)
    if (p.file == file) p.cancelled = true;
  return static_cast<BOOL>(Record(c, 1));
}

BOOL CloseHandle(HANDLE object) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Call c{Op::CloseHandle, object};
  if (auto fault = TakeFault(Op::CloseHandle, 0)) return static_cast<BOOL>(Record(c, *fault));
  auto it = s.handles.find(Key(object));
  if (it == s.handles.end() || std::holds_alternative<ListObject>(it->second)) {
    lastError = ERROR_INVALID_HANDLE;
    return static_cast<BOOL>(Record(c, 0));
  }
  s.handles.erase(it);
  std::erase_if(s.pending, [&](const Pending& p) { return p.file == object; });
  return static_cast<BOOL>(Record(c, 1));
}

HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState,
                    const WCHAR* name) {
  std::lock_guard lock(S().mutex);
  Call c{Op::CreateEvent};
  c.a = static_cast<std::uint32_t>(manualReset);
  c.b = static_cast<std::uint32_t>(initialState);
  if (auto fault = TakeFault(Op::CreateEvent, 0))
    return reinterpret_cast<HANDLE>(Record(c, *fault));
  if (securityAttributes || name) return reinterpret_cast<HANDLE>(Record(c, 0));
  HANDLE event = NewHandle(EventObject{manualReset != 0, initialState != 0});
  return reinterpret_cast<HANDLE>(Record(c, reinterpret_cast<std::int64_t>(event)));
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  Call c{Op::WaitForSingleObject, object};
  c.a = milliseconds;
  if (auto fault = TakeFault(Op::WaitForSingleObject, WAIT_FAILED))
    return static_cast<DWORD>(Record(c, *fault));
  auto* event = Find<EventObject>(object);
  if (!event) {
    lastError = ERROR_INVALID_HANDLE;
    return static_cast<DWORD>(Record(c, WAIT_FAILED));
  }
  if (event->signalled) {
    if (!event->manualReset) event->signalled = false;
    return static_cast<DWORD>(Record(c, WAIT_OBJECT_0));
  }
  AdvanceTime(milliseconds);
  Record(c, WAIT_TIMEOUT);
  if (s.realTime) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  return WAIT_TIMEOUT;
}

BOOL ResetEvent(HANDLE event) {
  std::lock_guard lock(S().mutex);
  Call c{Op::ResetEvent, event};
  if (auto fault = TakeFault(Op::ResetEvent, 0)) return static_cast<BOOL>(Record(c, *fault));
  auto* e = Find<EventObject>(event);
  if (!e) {
    lastError = ERROR_INVALID_HANDLE;
    return static_cast<BOOL>(Record(c, 0));
  }
  e->signalled = false;
  return static_cast<BOOL>(Record(c, 1));
}

DWORD GetLastError() {
  return lastError;
}

void Sleep(DWORD milliseconds) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  Call c{Op::Sleep};
  c.a = milliseconds;
  Record(c, 0);
  std::uint64_t us = std::uint64_t{milliseconds} * 1000;
  s.virtualUs += us - std::min<std::uint64_t>(us, s.sleepShortfallUs);
  if (s.realTime) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.realTime) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    count->QuadPart = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  } else {
    count->QuadPart = static_cast<std::int64_t>(s.virtualUs);
  }
  return 1;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1'000'000;
  return 1;
}

}  // namespace platform
