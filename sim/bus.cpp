// The simulated bus's state and its control API; the platform operations over it live in one
// file per family of the seam (sim/setupapi.cpp, sim/hid_class.cpp, sim/kernel.cpp).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "sim/bus_state.h"
#include "sim/sim.h"

namespace sim {

// Keeps the whole simulation in one State, built on the first call of S(): interfaces in numbered
// slots, open handles, transfers in flight, planned faults and the call log. Files and lists refer
// to an interface by its slot index, so a slot is marked detached rather than removed. Control
// functions such as Attach, Detach and SendInput lock the state's mutex. The helpers TakeFault,
// Record, OpenedFile and Complete take no lock; Detach and SendInput call Complete with the mutex
// already held.
State& S() {
  static State state;
  return state;
}

// One value per thread, as in Windows, so a failure on one thread does not show on another.
DWORD& LastError() {
  thread_local DWORD lastError = 0;
  return lastError;
}

// Values rise by 4 and Reset does not rewind them, so a handle kept from before a Reset finds no
// newer object.
HANDLE NewHandle(Object object) {
  State& s = S();
  std::uintptr_t value = s.nextHandle;
  s.nextHandle += 4;
  s.handles.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

// Gives the result a call should fail with, or nullopt when it should go ahead. The fault set by
// call number comes before those set by operation and leaves their counts alone. Without `onward`
// it fires once, at exactly its number, and is then dropped. AnswerNext's answer replaces
// `failure`, yet the last error is set all the same.
std::optional<std::int64_t> TakeFault(Op op, std::int64_t failure) {
  State& s = S();
  if (s.callFault && s.calls >= s.callFault->number &&
      (s.callFault->onward || s.calls == s.callFault->number)) {
    if (!s.callFault->onward) s.callFault.reset();
    LastError() = platform::ERROR_GEN_FAILURE;
    return failure;
  }
  auto it = S().faults.find(op);
  if (it == S().faults.end() || it->second.remaining <= 0) return std::nullopt;
  --it->second.remaining;
  LastError() = platform::ERROR_GEN_FAILURE;
  return it->second.answer.value_or(failure);
}

// A log that cannot grow (memory ran out) misses the call; the call answers as it would.
std::int64_t Record(Call call, std::int64_t result) {
  // Counted even while logging is off, since FailCallAt goes by this number.
  ++S().calls;
  call.result = result;
  try {
    if (S().logging) S().log.push_back(std::move(call));
  } catch (const std::bad_alloc&) {
  }
  return result;
}

// Being noexcept, it has to swallow a failed allocation: the call is then logged without its data.
void Entry::KeepData(const std::uint8_t* bytes, std::size_t size) noexcept {
  if (!S().logging) return;
  try {
    call.data.assign(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    call.data.clear();
  }
}

void Entry::KeepPath(std::u16string_view path) noexcept {
  if (!S().logging) return;
  try {
    call.path = path;
  } catch (const std::bad_alloc&) {
    call.path.clear();
  }
}

// Both pointers are null on failure, with the last error telling a bad handle from a device that
// was unplugged while the file stayed open.
Opened OpenedFile(HANDLE handle) {
  FileObject* file = Find<FileObject>(handle);
  if (!file) {
    LastError() = platform::ERROR_INVALID_HANDLE;
    return {nullptr, nullptr};
  }
  if (S().detached[file->interface]) {
    LastError() = platform::ERROR_DEVICE_NOT_CONNECTED;
    return {nullptr, nullptr};
  }
  return {file, &S().bus[file->interface]};
}

namespace {

// True while an open file or an interface list still refers to the bus slot.
bool Referenced(std::size_t index) {
  for (const auto& [key, object] : S().handles) {
    if (auto* file = std::get_if<FileObject>(&object); file && file->interface == index)
      return true;
    if (auto* list = std::get_if<ListObject>(&object);
        list && std::find(list->members.begin(), list->members.end(), index) != list->members.end())
      return true;
  }
  return false;
}

}  // namespace

// The result fields are filled before the event is signalled. An hEvent that names no event object
// is passed over, and the transfer completes without a signal.
void Complete(OVERLAPPED* overlapped, ULONG_PTR status, ULONG_PTR transferred) {
  overlapped->Internal = status;
  overlapped->InternalHigh = transferred;
  if (auto* event = Find<EventObject>(overlapped->hEvent)) event->signalled = true;
}

// A report longer than the buffer is cut: 64 bytes into a buffer of 16 copy 16, and 16 is
// returned.
std::size_t CopyReport(const std::vector<std::uint8_t>& report, std::uint8_t* buffer,
                       DWORD length) {
  std::size_t n = std::min<std::size_t>(report.size(), length);
  std::memcpy(buffer, report.data(), n);
  return n;
}

const char* OpName(Op op) {
  // Indexed by the value of Op, so the names must stand in the enum's order, with one for each
  // operation.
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
      "CreateFileA",
      "GetFileType",
      "GetFileSizeEx",
  };
  return names[static_cast<int>(op)];
}

// Vendor 0x1234, product 0x00ab, interface 1 and collection 2 give
// \\?\hid#vid_1234&pid_00ab&mi_01&col02, then a fixed instance part and the class text. That part
// never varies, so equal arguments give equal paths and several slots can share one.
std::u16string MakePath(std::uint16_t vendorId, std::uint16_t productId,
                        std::optional<unsigned> interfaceNumber,
                        std::optional<unsigned> collection) {
  char text[128];
  int n = std::snprintf(text, sizeof text, "\\\\?\\hid#vid_%04x&pid_%04x", vendorId, productId);
  if (interfaceNumber) n += std::snprintf(text + n, sizeof text - n, "&mi_%02x", *interfaceNumber);
  if (collection) n += std::snprintf(text + n, sizeof text - n, "&col%02x", *collection);
  std::snprintf(text + n, sizeof text - n, "#7&2f1c0a4b&0&0000#%s", platform::kHidClassText.chars);
  return std::u16string(text, text + std::strlen(text));
}

void Reset() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.bus.clear();
  s.detached.clear();
  s.byPath.clear();
  // Events outlive a Reset, unsignalled, so code that holds one across it can go on using it.
  // Files and lists go, as their slots no longer exist.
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
  LastError() = 0;
}

// Takes the first slot that is detached and no longer referred to, else a new one. A detached slot
// with a file still open is passed over, or that old handle would suddenly reach the new device.
std::size_t Attach(Interface interface) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  std::size_t index = 0;
  while (index < s.bus.size() && !(s.detached[index] && !Referenced(index))) ++index;
  // Has to come before the move below empties the path. emplace leaves an existing entry alone, so
  // the interface attached earlier keeps receiving the opens.
  s.byPath.emplace(interface.path, index);
  if (index == s.bus.size()) {
    s.bus.push_back(std::move(interface));
    s.detached.push_back(false);
  } else {
    s.bus[index] = std::move(interface);
    s.detached[index] = false;
  }
  return index;
}

void Detach(std::size_t index) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (index >= s.bus.size() || s.detached[index]) return;
  s.detached[index] = true;
  // Opens of the path go to the first other present interface under it, if there is one.
  const std::u16string& path = s.bus[index].path;
  // When another slot owns the path, the entry stays as it is.
  if (auto it = s.byPath.find(path); it != s.byPath.end() && it->second == index) {
    s.byPath.erase(it);
    for (std::size_t other = 0; other < s.bus.size(); ++other)
      if (!s.detached[other] && s.bus[other].path == path) {
        s.byPath.emplace(path, other);
        break;
      }
  }
  // Transfers in flight on the device end with an error, as they do when a device is unplugged.
  std::erase_if(s.pending, [&](const Pending& p) {
    FileObject* file = Find<FileObject>(p.file);
    if (!file || file->interface != index) return false;
    Complete(p.overlapped, kStatusDeviceNotConnected, 0);
    return true;
  });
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

// The path keeps the ids it was built from, so the two can be made to disagree.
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

// Counts from the calls recorded so far: after 10 calls, a number of 3 stores 13, and TakeFault
// fires when it sees that count.
void FailCallAt(std::size_t number, bool onward) {
  std::lock_guard lock(S().mutex);
  S().callFault = CallFault{S().calls + number, onward};
}

void ClearFaults() {
  std::lock_guard lock(S().mutex);
  S().faults.clear();
  S().callFault.reset();
}

// Never waits: when the mutex is taken, it returns false and `work` does not run. Otherwise `work`
// runs with the mutex held.
bool TryOnBus(const std::function<void()>& work) {
  std::unique_lock lock(S().mutex, std::try_to_lock);
  if (!lock) return false;
  work();
  return true;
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

// The oldest waiting read on the slot takes the report straight away, and one report completes one
// read. Transfers without a buffer and cancelled ones are skipped. With no read waiting, a
// HidDevice queues the report; another kind of device drops it.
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

// Returns a copy made under the lock, so later calls do not change it.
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

// Simulated time in whole milliseconds, rounded down: 1999 microseconds give 1.
std::uint64_t ElapsedMs() {
  std::lock_guard lock(S().mutex);
  return S().virtualUs / 1000;
}

}  // namespace sim
