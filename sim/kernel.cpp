// The simulated kernel calls: opening interfaces, blocking and overlapped transfers, events,
// handles, the last error and time.
#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <thread>

#include "hid/platform.h"
#include "sim/bus_state.h"
#include "sim/host_file.h"

namespace platform {
namespace {

using namespace sim;

// An overlapped transfer begins with its event cleared, as the platform clears it.
void ClearEvent(OVERLAPPED* overlapped) {
  // An hEvent that names no event object is ignored, since Find answers null for it.
  if (auto* event = Find<EventObject>(overlapped->hEvent)) event->signalled = false;
}

// A transfer that cannot be kept waiting (memory ran out) fails before it starts.
template <typename Result>
Result StartPending(Entry& e, Pending pending) {
  try {
    // The entry is stored before the OVERLAPPED is marked pending, so a failed push_back leaves no
    // transfer marked pending that nothing tracks.
    S().pending.push_back(pending);
  } catch (const std::bad_alloc&) {
    return e.Fail<Result>(ERROR_NOT_ENOUGH_MEMORY);
  }
  pending.overlapped->Internal = kStatusPending;
  return e.Fail<Result>(ERROR_IO_PENDING);
}

// Whether any handle is still open on the interface.
bool IsOpen(std::size_t interface) {
  // CloseHandle asks this after erasing its own handle, so the handle being closed does not count.
  return std::any_of(S().handles.begin(), S().handles.end(), [&](const auto& entry) {
    auto* file = std::get_if<FileObject>(&entry.second);
    return file && file->interface == interface;
  });
}

}  // namespace

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) try {
  auto failed = reinterpret_cast<std::int64_t>(INVALID_HANDLE_VALUE);
  // `failed` is also the answer of a fault that names none: without it the caller would get a null
  // handle, which does not compare equal to INVALID_HANDLE_VALUE.
  Entry e(Op::CreateFile, nullptr, failed);
  e.call.a = access;
  e.call.b = shareMode;
  e.call.c = creation;
  e.call.d = flagsAndAttributes;
  // Copied directly and not through KeepPath, because the lookup below uses this copy as its key
  // and KeepPath may keep nothing.
  if (path) e.call.path = path;
  if (e.fault) return e.Return<HANDLE>(*e.fault);
  auto found = path ? S().byPath.find(e.call.path) : S().byPath.end();
  if (found == S().byPath.end() || securityAttributes || templateFile || creation != OPEN_EXISTING)
    return e.Fail<HANDLE>(ERROR_FILE_NOT_FOUND, failed);
  // One refused bit is enough to deny the open. An interface that refuses GENERIC_WRITE denies
  // read and write together but opens for GENERIC_READ alone, and access 0 passes whatever is
  // refused.
  if (access & S().bus[found->second].refusedAccess)
    return e.Fail<HANDLE>(ERROR_ACCESS_DENIED, failed);
  HANDLE file = NewHandle(FileObject{found->second, access, flagsAndAttributes});
  return e.Return<HANDLE>(reinterpret_cast<std::int64_t>(file));
} catch (const std::bad_alloc&) {
  // The entry is already destroyed when this handler runs, so the bus is unlocked; the last error
  // belongs to the thread and needs no lock.
  LastError() = ERROR_NOT_ENOUGH_MEMORY;
  return INVALID_HANDLE_VALUE;
}

// The path reads open real files of the host: the simulation has none of its own.
// A simulation that runs out of memory answers as the platform would, never with an exception.
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* securityAttributes,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) try {
  auto failed = reinterpret_cast<std::int64_t>(INVALID_HANDLE_VALUE);
  Entry e(Op::CreateFileA, nullptr, failed);
  e.call.a = access;
  e.call.b = shareMode;
  e.call.c = creation;
  e.call.d = flagsAndAttributes;
  if (path) {
    std::u16string widened;
    // Each byte becomes one UTF-16 unit without decoding. The cast keeps a byte such as 0xE9 at
    // 0x00E9 where a signed char would widen to 0xFFE9. The copy serves the log only; the open
    // below uses `path` itself.
    for (const char* c = path; *c; ++c) widened.push_back(static_cast<unsigned char>(*c));
    e.KeepPath(widened);
  }
  if (e.fault) return e.Return<HANDLE>(*e.fault);
  // Access must be exactly GENERIC_READ: adding GENERIC_WRITE is refused too. Share mode and flags
  // are logged but do not affect the open.
  if (!path || securityAttributes || templateFile || access != GENERIC_READ ||
      creation != OPEN_EXISTING)
    return e.Fail<HANDLE>(ERROR_INVALID_PARAMETER, failed);
  DWORD error = 0;
  std::intptr_t opened = os::OpenHostFile(path, error);
  if (opened == os::kNoHostFile) return e.Fail<HANDLE>(error, failed);
  HANDLE file;
  // Until NewHandle succeeds nothing else owns the opened file, so it is closed here before the
  // exception goes on to the outer handler. Afterwards the handle table owns it and CloseHandle
  // closes it.
  try {
    file = NewHandle(HostFileObject{opened});
  } catch (...) {
    os::CloseHostFile(opened);
    throw;
  }
  return e.Return<HANDLE>(reinterpret_cast<std::int64_t>(file));
} catch (const std::bad_alloc&) {
  LastError() = ERROR_NOT_ENOUGH_MEMORY;
  return INVALID_HANDLE_VALUE;
}

DWORD GetFileType(HANDLE file) {
  Entry e(Op::GetFileType, file);
  if (e.fault) return e.Return<DWORD>(*e.fault);
  auto* host = Find<HostFileObject>(file);
  if (!host) return e.Fail<DWORD>(ERROR_INVALID_HANDLE, FILE_TYPE_UNKNOWN);
  return e.Return<DWORD>(os::HostFileType(host->file));
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  Entry e(Op::GetFileSizeEx, file);
  if (e.fault) return e.Return<BOOL>(*e.fault);
  auto* host = Find<HostFileObject>(file);
  if (!host) return e.Fail<BOOL>(ERROR_INVALID_HANDLE);
  if (!size) return e.Fail<BOOL>(ERROR_INVALID_PARAMETER);
  // A local takes the size first, so the caller's value stays untouched when the query fails.
  std::int64_t bytes = 0;
  if (!os::HostFileSize(host->file, bytes)) return e.Fail<BOOL>(ERROR_GEN_FAILURE);
  size->QuadPart = bytes;
  return e.Return<BOOL>(1);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped) {
  Entry e(Op::ReadFile, file);
  e.call.a = length;
  e.call.b = overlapped ? 1 : 0;
  if (e.fault) return e.Return<BOOL>(*e.fault);
  if (auto* host = Find<HostFileObject>(file)) {
    DWORD got = 0;
    if (!buffer || overlapped) return e.Fail<BOOL>(ERROR_INVALID_PARAMETER);
    // The end of the file is no error: the call succeeds with 0 bytes transferred.
    if (!os::ReadHostFile(host->file, buffer, length, got)) return e.Fail<BOOL>(ERROR_GEN_FAILURE);
    if (transferred) *transferred = got;
    return e.Return<BOOL>(1);
  }
  Opened f = OpenedFile(file);
  // OpenedFile has already set the last error, so this returns without choosing another.
  if (!f.file) return e.Return<BOOL>(0);
  if (!buffer || !(f.file->access & GENERIC_READ)) return e.Fail<BOOL>(ERROR_ACCESS_DENIED);
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // Both the OVERLAPPED and the flag from the open are needed. On a handle opened without
  // FILE_FLAG_OVERLAPPED the transfer counts as blocking, and the OVERLAPPED is neither cleared
  // nor completed.
  bool asynchronous = overlapped && (f.file->flags & FILE_FLAG_OVERLAPPED);
  if (asynchronous) ClearEvent(overlapped);
  // A waiting report completes even an overlapped read at once, with success and not
  // ERROR_IO_PENDING. The device is called with the bus locked, so it must not call back into a
  // function here that takes the lock.
  auto report = f.interface->device->TakeInput();
  if (report) {
    std::size_t n = CopyReport(*report, bytes, length);
    if (transferred) *transferred = static_cast<DWORD>(n);
    if (asynchronous) Complete(overlapped, 0, n);
    e.KeepData(bytes, n);
    return e.Return<BOOL>(1);
  }
  // A blocking read of a silent device would never return; the simulation answers failure.
  if (!asynchronous) return e.Fail<BOOL>(ERROR_GEN_FAILURE);
  // The entry keeps the caller's own buffer and OVERLAPPED pointers, so both must stay alive until
  // the transfer completes or its handle is closed.
  return StartPending<BOOL>(e, Pending{file, overlapped, bytes, length, false});
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD length, DWORD* transferred,
               OVERLAPPED* overlapped) {
  Entry e(Op::WriteFile, file);
  e.call.a = length;
  e.call.b = overlapped ? 1 : 0;
  auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Kept before the fault check, so the log can show what a failed write tried to send.
  if (bytes) e.KeepData(bytes, length);
  if (e.fault) return e.Return<BOOL>(*e.fault);
  Opened f = OpenedFile(file);
  if (!f.file) return e.Return<BOOL>(0);
  if (!buffer || !(f.file->access & GENERIC_WRITE)) return e.Fail<BOOL>(ERROR_ACCESS_DENIED);
  bool asynchronous = overlapped && (f.file->flags & FILE_FLAG_OVERLAPPED);
  if (asynchronous) {
    ClearEvent(overlapped);
    // Only overlapped writes stall; a blocking write goes to the device regardless. The stalled
    // entry has no buffer, and its bytes are not handed to the device here.
    if (f.interface->stalls)
      return StartPending<BOOL>(e, Pending{file, overlapped, nullptr, length, false});
  }
  // A refused overlapped write fails at once and is not completed, so its event stays cleared.
  if (!f.interface->device->Write({bytes, length})) return e.Fail<BOOL>(ERROR_GEN_FAILURE);
  if (transferred) *transferred = length;
  if (asynchronous) Complete(overlapped, 0, length);
  return e.Return<BOOL>(1);
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) {
  Entry e(Op::GetOverlappedResult, file);
  e.call.a = static_cast<std::uint32_t>(wait);
  if (e.fault) return e.Return<BOOL>(*e.fault);
  std::vector<Pending>& pending = S().pending;
  // The transfer is found by its OVERLAPPED alone; `file` only goes into the log.
  auto it = std::find_if(pending.begin(), pending.end(),
                         [&](const Pending& p) { return p.overlapped == overlapped; });
  if (it != pending.end()) {
    // This never blocks, even with `wait` set. A transfer still in the list gives
    // ERROR_IO_INCOMPLETE unless it was cancelled and the caller waits; then it completes as
    // cancelled with 0 bytes and leaves the list, so later calls answer from the OVERLAPPED
    // itself.
    if (!it->cancelled || !wait) return e.Fail<BOOL>(ERROR_IO_INCOMPLETE);
    Complete(overlapped, kStatusCancelled, 0);
    pending.erase(it);
  }
  if (!overlapped) return e.Return<BOOL>(0);
  if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal == kStatusCancelled) LastError() = ERROR_OPERATION_ABORTED;
  return e.Return<BOOL>(overlapped->Internal == 0 ? 1 : 0);
}

BOOL CancelIo(HANDLE file) {
  Entry e(Op::CancelIo, file);
  if (e.fault) return e.Return<BOOL>(*e.fault);
  if (!OpenedFile(file).file) return e.Return<BOOL>(0);
  // A cancelled transfer completes only when its owner waits for it, as a slow driver would.
  for (Pending& p : S().pending)
    if (p.file == file) p.cancelled = true;
  return e.Return<BOOL>(1);
}

BOOL CloseHandle(HANDLE object) {
  Entry e(Op::CloseHandle, object);
  if (e.fault) return e.Return<BOOL>(*e.fault);
  auto it = S().handles.find(reinterpret_cast<std::uintptr_t>(object));
  if (it == S().handles.end() || std::holds_alternative<ListObject>(it->second))
    return e.Fail<BOOL>(ERROR_INVALID_HANDLE);
  if (auto* host = std::get_if<HostFileObject>(&it->second)) os::CloseHostFile(host->file);
  std::optional<std::size_t> interface;
  // The index is copied out because the erase below invalidates `it`.
  if (auto* file = std::get_if<FileObject>(&it->second)) interface = file->interface;
  S().handles.erase(it);
  // Transfers still pending on the handle are dropped without being completed, so the list keeps
  // no pointer into the caller's memory.
  std::erase_if(S().pending, [&](const Pending& p) { return p.file == object; });
  BOOL closed = e.Return<BOOL>(1);
  // With two handles open on one interface, the first close tells the device nothing and the
  // second calls Released. The close is logged before that, and the bus is still locked during it.
  if (interface && !IsOpen(*interface))
    if (Device* device = S().bus[*interface].device.get()) device->Released();
  return closed;
}

HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState,
                    const WCHAR* name) try {
  Entry e(Op::CreateEvent, nullptr);
  e.call.a = static_cast<std::uint32_t>(manualReset);
  e.call.b = static_cast<std::uint32_t>(initialState);
  if (e.fault) return e.Return<HANDLE>(*e.fault);
  if (securityAttributes || name) return e.Return<HANDLE>(0);
  HANDLE event = NewHandle(EventObject{manualReset != 0, initialState != 0});
  return e.Return<HANDLE>(reinterpret_cast<std::int64_t>(event));
} catch (const std::bad_alloc&) {
  LastError() = ERROR_NOT_ENOUGH_MEMORY;
  return nullptr;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  // WAIT_FAILED must be named here: the default fault answer of 0 would read as WAIT_OBJECT_0, a
  // successful wait.
  Entry e(Op::WaitForSingleObject, object, WAIT_FAILED);
  e.call.a = milliseconds;
  if (e.fault) return e.Return<DWORD>(*e.fault);
  auto* event = Find<EventObject>(object);
  if (!event) return e.Fail<DWORD>(ERROR_INVALID_HANDLE, WAIT_FAILED);
  if (event->signalled) {
    // A successful wait consumes the signal of an auto-reset event; a manual one stays signalled
    // until ResetEvent.
    if (!event->manualReset) event->signalled = false;
    return e.Return<DWORD>(WAIT_OBJECT_0);
  }
  // The event is looked at once, so an unsignalled one always times out. The product is taken in
  // 64 bits because 5,000,000 ms is 5,000,000,000 us, more than 32 bits hold.
  S().virtualUs += std::uint64_t{milliseconds} * 1000;
  // Read, like the logging below, while the bus is still locked; the real sleep then runs unlocked
  // so that other threads' calls can go on.
  bool realTime = S().realTime;
  DWORD result = e.Return<DWORD>(WAIT_TIMEOUT);
  if (realTime) {
    e.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  return result;
}

BOOL ResetEvent(HANDLE event) {
  Entry e(Op::ResetEvent, event);
  if (e.fault) return e.Return<BOOL>(*e.fault);
  auto* found = Find<EventObject>(event);
  if (!found) return e.Fail<BOOL>(ERROR_INVALID_HANDLE);
  found->signalled = false;
  return e.Return<BOOL>(1);
}

DWORD GetLastError() {
  return LastError();
}

void Sleep(DWORD milliseconds) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  Call c{Op::Sleep};
  c.a = milliseconds;
  Record(c, 0);
  std::uint64_t us = std::uint64_t{milliseconds} * 1000;
  // Virtual time advances by the sleep less the shortfall, never below zero: with a shortfall of
  // 500 us, 2 ms adds 1500 us and 0 ms adds nothing. A real sleep ignores the shortfall.
  s.virtualUs += us - std::min<std::uint64_t>(us, s.sleepShortfallUs);
  if (s.realTime) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Both clocks count microseconds, as the frequency below promises. Reading virtual time does not
  // advance it, and the call is neither logged nor open to faults.
  if (s.realTime) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    count->QuadPart = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  } else {
    count->QuadPart = static_cast<std::int64_t>(s.virtualUs);
  }
  return 1;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  // Must match the unit of the counter above: a difference of 1500 counts is 1.5 ms.
  frequency->QuadPart = 1'000'000;
  return 1;
}

}  // namespace platform
