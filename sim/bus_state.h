// The simulated bus's state, shared by the control API and the platform families: interfaces,
// handles, pending transfers, faults and the call log, behind one lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "hid/platform.h"
#include "sim/sim.h"

namespace sim {

using platform::DWORD;
using platform::HANDLE;
using platform::OVERLAPPED;
using platform::ULONG_PTR;

// Completion states an overlapped transfer carries in Internal.
inline constexpr ULONG_PTR kStatusPending = 0x103;
inline constexpr ULONG_PTR kStatusCancelled = 0xC0000120;
inline constexpr ULONG_PTR kStatusDeviceNotConnected = 0xC000009D;

struct FileObject {
  std::size_t interface;
  DWORD access;
  DWORD flags;
};
// A real file of the host's, opened by a path read.
struct HostFileObject {
  std::intptr_t file;
};
struct EventObject {
  bool manualReset;
  bool signalled;
};
// The interfaces present when the list was made, by bus index: a device that leaves later
// stays listed, as it does in the platform's snapshot.
struct ListObject {
  std::vector<std::size_t> members;
};
using Object = std::variant<FileObject, HostFileObject, EventObject, ListObject>;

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
  // Per bus index: the interface was detached; its slot is reused once nothing refers to it.
  std::vector<bool> detached;
  // Index of each present interface's path in `bus`; the first one attached under a path wins.
  std::unordered_map<std::u16string, std::size_t> byPath;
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

State& S();

// The last error of the calling thread, as GetLastError reports it.
DWORD& LastError();

template <typename T>
T* Find(HANDLE handle) {
  auto it = S().handles.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == S().handles.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

HANDLE NewHandle(Object object);

// Consumes a pending fault of the operation: the value it must answer instead of working.
std::optional<std::int64_t> TakeFault(Op op, std::int64_t failure);

std::int64_t Record(Call call, std::int64_t result);

// The file object behind a handle together with its interface, or nulls with the error set.
struct Opened {
  FileObject* file;
  Interface* interface;
};
Opened OpenedFile(HANDLE handle);

void Complete(OVERLAPPED* overlapped, ULONG_PTR status, ULONG_PTR transferred);

std::size_t CopyReport(const std::vector<std::uint8_t>& report, std::uint8_t* buffer, DWORD length);

// The opening every faultable operation shares: the bus locked for the whole call, the call
// begun for the log, and a pending fault of the operation taken (answering `failure` unless the
// fault names its own answer).
class Entry {
 public:
  Entry(Op op, HANDLE handle, std::int64_t failure = 0)
      : lock_(S().mutex), call(op, handle), fault(TakeFault(op, failure)) {}

  // Logs the call with `result` and hands it back in the operation's own type.
  template <typename Result>
  Result Return(std::int64_t result) {
    std::int64_t recorded = Record(std::move(call), result);
    if constexpr (std::is_pointer_v<Result>)
      return reinterpret_cast<Result>(static_cast<std::intptr_t>(recorded));
    else
      return static_cast<Result>(recorded);
  }
  // Sets the thread's last error, then returns as Return does.
  template <typename Result>
  Result Fail(DWORD error, std::int64_t result = 0) {
    LastError() = error;
    return Return<Result>(result);
  }
  void Unlock() { lock_.unlock(); }
  // What the log keeps of the call's bytes and path: only while it logs, and nothing when
  // memory runs out, which never fails the call itself.
  void KeepData(const std::uint8_t* bytes, std::size_t size) noexcept;
  void KeepPath(std::u16string_view path) noexcept;

 private:
  std::unique_lock<std::mutex> lock_;

 public:
  Call call;
  std::optional<std::int64_t> fault;
};

}  // namespace sim
