// The seam on Linux, over hidraw: the interface list is the hidraw nodes of sysfs, a file handle
// an open node, the HID calls the hidraw ioctls. An overlapped handle is a non-blocking node; a
// transfer that cannot finish at once waits in its handle and is carried out by the wait on its
// event (or by GetOverlappedResult) when poll says the node is ready.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "hid/hidraw_sysfs.h"
#include "hid/platform.h"

// Kernel headers older than 5.11 lack the input and output report requests; their numbers
// follow hidraw's documented encoding (read and write, type 'H', numbers 0x0A and 0x0B).
#ifndef HIDIOCGINPUT
#define HIDIOCGINPUT(len) _IOC(_IOC_WRITE | _IOC_READ, 'H', 0x0A, len)
#endif
#ifndef HIDIOCSOUTPUT
#define HIDIOCSOUTPUT(len) _IOC(_IOC_WRITE | _IOC_READ, 'H', 0x0B, len)
#endif

namespace platform {

namespace {

constexpr DWORD kOpenAlways = 4;
constexpr DWORD kInfinite = 0xFFFFFFFF;
constexpr DWORD kInterfaceActive = 1;
constexpr ULONG_PTR kStatusPending = 0x103;
constexpr ULONG_PTR kStatusUnsuccessful = 0xC0000001;
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;
// An ioctl carries its buffer length in the size bits of its request number.
constexpr ULONG kMaxIoctlLength = (1u << _IOC_SIZEBITS) - 1;
// The flush reads at most this many queued reports: a device that never stops sending cannot
// hold it. The node's own queue is far shorter.
constexpr int kMaxFlushedReports = 1024;
// Each read takes one whole report off the queue, however much of it fits.
constexpr std::size_t kFlushReadSize = 256;
constexpr std::size_t kMaxRawName = 256;

thread_local DWORD lastError = 0;

// An overlapped transfer that could not finish when it was started.
struct PendingTransfer {
  OVERLAPPED* overlapped;
  void* buffer;
  DWORD length;
  bool write;
};

struct FileObject {
  int fd;
  std::string node;
  DWORD access;
  bool overlapped;
  USHORT version;
  std::vector<PendingTransfer> pending;
};
struct EventObject {
  bool manualReset;
  bool signalled;
};
struct ListObject {
  std::vector<std::u16string> paths;
};
using Object = std::variant<FileObject, EventObject, ListObject>;

// Handle values count up from a base and are never reused, so a closed handle stays invalid.
struct Table {
  std::mutex mutex;
  std::map<std::uintptr_t, Object> objects;
  std::uintptr_t next = 0x100;
};
constexpr std::uintptr_t kHandleStep = 4;

// Never destroyed: the library's events are made during static initialisation and live as long
// as the process.
Table& Objects() {
  static Table* table = new Table;
  return *table;
}

template <typename Kind>
Kind* Find(HANDLE handle) {
  auto& objects = Objects().objects;
  auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == objects.end() ? nullptr : std::get_if<Kind>(&it->second);
}

HANDLE Insert(Object object) {
  Table& table = Objects();
  std::uintptr_t key = table.next;
  table.objects.emplace(key, std::move(object));
  table.next += kHandleStep;
  return reinterpret_cast<HANDLE>(key);
}

DWORD ErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENODEV:
    case ENXIO:
      return ERROR_DEVICE_NOT_CONNECTED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Sets the error and answers the operation's failure value.
template <typename Result = BOOL>
Result Fail(DWORD error, Result failure = 0) {
  lastError = error;
  return failure;
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// What a call on an open node needs, copied out so that the node is used without the lock.
struct FileView {
  int fd = -1;
  USHORT version = 0;
  DWORD access = 0;
};
FileView View(HANDLE handle) {
  std::lock_guard lock(Objects().mutex);
  FileObject* file = Find<FileObject>(handle);
  if (!file) return Fail(ERROR_INVALID_HANDLE, FileView{});
  return {file->fd, file->version, file->access};
}

// Ends a transfer: its outcome into the record, its event signalled.
void Complete(OVERLAPPED* overlapped, ULONG_PTR status, ULONG_PTR transferred) {
  overlapped->Internal = status;
  overlapped->InternalHigh = transferred;
  if (auto* event = Find<EventObject>(overlapped->hEvent)) event->signalled = true;
}

// One attempt at a transfer on a non-blocking node: the bytes moved, or -1 with errno set.
ssize_t Attempt(int fd, const PendingTransfer& transfer) {
  return transfer.write ? write(fd, transfer.buffer, transfer.length)
                        : read(fd, transfer.buffer, transfer.length);
}

bool NotReady(ssize_t result) {
  return result < 0 && (errno == EAGAIN || errno == EINTR);
}

// Carries out every waiting transfer of the file that the node lets through now. One that fails
// after it started signals its event as one that succeeds does.
void AttemptPending(FileObject& file, HANDLE event) {
  std::erase_if(file.pending, [&](const PendingTransfer& t) {
    if (event && t.overlapped->hEvent != event) return false;
    ssize_t n = Attempt(file.fd, t);
    if (NotReady(n)) return false;
    Complete(t.overlapped, n < 0 ? kStatusUnsuccessful : 0, n < 0 ? 0 : static_cast<ULONG_PTR>(n));
    return true;
  });
}

short PollEvents(const PendingTransfer& transfer) {
  return transfer.write ? POLLOUT : POLLIN;
}

// A read or write; overlapped on an overlapped handle, otherwise blocking.
BOOL ReadOrWrite(HANDLE handle, void* buffer, DWORD length, DWORD* transferred,
                 OVERLAPPED* overlapped, bool write) {
  std::unique_lock lock(Objects().mutex);
  FileObject* file = Find<FileObject>(handle);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!(file->access & (write ? GENERIC_WRITE : GENERIC_READ))) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer || (file->overlapped && !overlapped)) return Fail(ERROR_INVALID_PARAMETER);
  if (file->overlapped) {
    overlapped->Internal = kStatusPending;
    overlapped->InternalHigh = 0;
    if (auto* event = Find<EventObject>(overlapped->hEvent)) event->signalled = false;
    PendingTransfer pending{overlapped, buffer, length, write};
    ssize_t n = Attempt(file->fd, pending);
    if (NotReady(n)) {
      file->pending.push_back(pending);
      return Fail(ERROR_IO_PENDING);
    }
    // A transfer that fails at once never started: its event stays unsignalled.
    if (n < 0) {
      overlapped->Internal = kStatusUnsuccessful;
      return Fail(ErrorOf(errno));
    }
    Complete(overlapped, 0, static_cast<ULONG_PTR>(n));
    if (transferred) *transferred = static_cast<DWORD>(n);
    return 1;
  }
  int fd = file->fd;
  lock.unlock();
  ssize_t n = write ? ::write(fd, buffer, length) : ::read(fd, buffer, length);
  if (n < 0) return Fail(ErrorOf(errno));
  if (transferred) *transferred = static_cast<DWORD>(n);
  // A record given with a handle that is not overlapped still learns the outcome.
  if (overlapped) {
    lock.lock();
    Complete(overlapped, 0, static_cast<ULONG_PTR>(n));
  }
  return 1;
}

// The node's ioctls do not look at how it was opened; the handle's access decides, as on
// Windows: input reports need read access, output reports write access, features neither.
template <typename Request>
BOOLEAN ReportIoctl(HANDLE device, void* report, ULONG length, DWORD needAccess, Request request) {
  FileView file = View(device);
  if (file.fd < 0) return 0;
  if ((file.access & needAccess) != needAccess) return Fail<BOOLEAN>(ERROR_ACCESS_DENIED);
  if (!report || length == 0 || length > kMaxIoctlLength)
    return Fail<BOOLEAN>(ERROR_INVALID_PARAMETER);
  if (ioctl(file.fd, request(length), report) < 0) return Fail<BOOLEAN>(ErrorOf(errno));
  return 1;
}

// A HID string as UTF-16 with its terminator; the buffer must hold all of it.
BOOLEAN ReadString(HANDLE device, void* buffer, ULONG length,
                   std::string hidraw::NodeStrings::*field) try {
  std::string node;
  int fd = -1;
  {
    std::lock_guard lock(Objects().mutex);
    FileObject* file = Find<FileObject>(device);
    if (!file) return Fail<BOOLEAN>(ERROR_INVALID_HANDLE);
    node = file->node;
    fd = file->fd;
  }
  std::string value = hidraw::StringsOf(node).*field;
  // Outside USB, the product string is the name the device gave the kernel.
  if (value.empty() && field == &hidraw::NodeStrings::product) {
    char name[kMaxRawName] = {};
    if (ioctl(fd, HIDIOCGRAWNAME(sizeof name - 1), name) > 0) value = name;
  }
  if (value.empty()) return Fail<BOOLEAN>(ERROR_GEN_FAILURE);
  std::u16string text = hidraw::Utf16(value);
  std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  if (!buffer || length < bytes) return Fail<BOOLEAN>(ERROR_INVALID_USER_BUFFER);
  std::memcpy(buffer, text.c_str(), bytes);
  return 1;
} catch (const std::exception&) {
  return Fail<BOOLEAN>(ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace

void HidD_GetHidGuid(GUID* hidGuid) {
  *hidGuid = GUID_DEVINTERFACE_HID;
}

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, void*,
                              DWORD flags) try {
  if (!classGuid || std::memcmp(classGuid, &GUID_DEVINTERFACE_HID, sizeof(GUID)) != 0 ||
      enumerator || !(flags & DIGCF_DEVICEINTERFACE))
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  ListObject list;
  for (const std::string& node : hidraw::ListNodes())
    if (auto path = hidraw::DevicePathOf(node)) list.paths.push_back(std::move(*path));
  std::lock_guard lock(Objects().mutex);
  return Insert(std::move(list));
} catch (const std::exception&) {
  return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, void* deviceInfoData, const GUID* classGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* interfaceData) {
  std::lock_guard lock(Objects().mutex);
  ListObject* members = Find<ListObject>(list);
  if (!members) return Fail(ERROR_INVALID_HANDLE);
  if (deviceInfoData || !classGuid || !interfaceData) return Fail(ERROR_INVALID_PARAMETER);
  if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (memberIndex >= members->paths.size()) return Fail(ERROR_NO_MORE_ITEMS);
  interfaceData->InterfaceClassGuid = *classGuid;
  interfaceData->Flags = kInterfaceActive;
  interfaceData->Reserved = memberIndex;
  return 1;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO list, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* requiredSize, void* deviceInfoData) {
  std::lock_guard lock(Objects().mutex);
  ListObject* members = Find<ListObject>(list);
  if (!members) return Fail(ERROR_INVALID_HANDLE);
  if (!interfaceData || deviceInfoData || interfaceData->Reserved >= members->paths.size())
    return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string& path = members->paths[interfaceData->Reserved];
  constexpr std::size_t kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  auto required = static_cast<DWORD>(kPathOffset + (path.size() + 1) * sizeof(WCHAR));
  if (requiredSize) *requiredSize = required;
  if (!detail) return Fail(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
  if (detail->cbSize != kDetailDataSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (detailSize < required) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return 1;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list) {
  std::lock_guard lock(Objects().mutex);
  if (!Find<ListObject>(list)) return Fail(ERROR_INVALID_HANDLE);
  Objects().objects.erase(reinterpret_cast<std::uintptr_t>(list));
  return 1;
}

BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) {
  FileView file = View(device);
  if (file.fd < 0) return 0;
  if (!attributes || attributes->Size != sizeof(HIDD_ATTRIBUTES))
    return Fail<BOOLEAN>(ERROR_INVALID_PARAMETER);
  hidraw_devinfo info{};
  if (ioctl(file.fd, HIDIOCGRAWINFO, &info) < 0) return Fail<BOOLEAN>(ErrorOf(errno));
  attributes->VendorID = static_cast<USHORT>(info.vendor);
  attributes->ProductID = static_cast<USHORT>(info.product);
  attributes->VersionNumber = file.version;
  return 1;
}

BOOLEAN HidD_SetOutputReport(HANDLE device, void* report, ULONG length) {
  return ReportIoctl(device, report, length, GENERIC_WRITE,
                     [](ULONG n) { return HIDIOCSOUTPUT(n); });
}

BOOLEAN HidD_GetInputReport(HANDLE device, void* report, ULONG length) {
  return ReportIoctl(device, report, length, GENERIC_READ, [](ULONG n) { return HIDIOCGINPUT(n); });
}

BOOLEAN HidD_GetFeature(HANDLE device, void* report, ULONG length) {
  return ReportIoctl(device, report, length, 0, [](ULONG n) { return HIDIOCGFEATURE(n); });
}

BOOLEAN HidD_SetFeature(HANDLE device, void* report, ULONG length) {
  return ReportIoctl(device, report, length, 0, [](ULONG n) { return HIDIOCSFEATURE(n); });
}

BOOLEAN HidD_FlushQueue(HANDLE device) {
  FileView file = View(device);
  if (file.fd < 0) return 0;
  for (int reports = 0; reports < kMaxFlushedReports; ++reports) {
    pollfd ready{file.fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) break;
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
      return Fail<BOOLEAN>(ERROR_DEVICE_NOT_CONNECTED);
    std::uint8_t discarded[kFlushReadSize];
    if (read(file.fd, discarded, sizeof discarded) <= 0) break;
  }
  return 1;
}

BOOLEAN HidD_GetManufacturerString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(device, buffer, length, &hidraw::NodeStrings::manufacturer);
}

BOOLEAN HidD_GetProductString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(device, buffer, length, &hidraw::NodeStrings::product);
}

BOOLEAN HidD_GetSerialNumberString(HANDLE device, void* buffer, ULONG length) {
  return ReadString(device, buffer, length, &hidraw::NodeStrings::serialNumber);
}

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD, void*, DWORD creation,
                   DWORD flagsAndAttributes, HANDLE) try {
  if (!path) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  // Only a node named by its own path opens: no other file is reachable through a path.
  std::string node = hidraw::NodeOfPath(path);
  if (node.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (creation != OPEN_EXISTING && creation != kOpenAlways)
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
  bool overlapped = flagsAndAttributes & FILE_FLAG_OVERLAPPED;
  int mode = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  mode |= O_CLOEXEC | O_NOCTTY | (overlapped ? O_NONBLOCK : 0);
  USHORT version = hidraw::StringsOf(node).version;
  int fd = open(hidraw::DeviceFileOf(node).c_str(), mode);
  if (fd < 0) return Fail(ErrorOf(errno), INVALID_HANDLE_VALUE);
  try {
    std::lock_guard lock(Objects().mutex);
    return Insert(FileObject{fd, std::move(node), access, overlapped, version, {}});
  } catch (...) {
    close(fd);
    throw;
  }
} catch (const std::exception&) {
  return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
}

// A file of the path reads is a blocking, read-only file object without a node: ReadFile reads
// it plainly. O_NONBLOCK keeps a FIFO's open from waiting for a writer; O_NOCTTY keeps a
// terminal from becoming the process's own.
HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD creation, DWORD,
                   HANDLE) try {
  if (!path || access != GENERIC_READ || creation != OPEN_EXISTING)
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(ErrorOf(errno), INVALID_HANDLE_VALUE);
  try {
    std::lock_guard lock(Objects().mutex);
    return Insert(FileObject{fd, {}, GENERIC_READ, false, 0, {}});
  } catch (...) {
    close(fd);
    throw;
  }
} catch (const std::exception&) {
  return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
}

DWORD GetFileType(HANDLE file) {
  FileView view = View(file);
  struct stat status;
  if (view.fd < 0 || fstat(view.fd, &status) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISREG(status.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

// Where the file ends: a file that cannot seek to its end (a kernel status file) has no size.
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  FileView view = View(file);
  if (view.fd < 0) return 0;
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  off_t end = lseek(view.fd, 0, SEEK_END);
  if (end < 0 || lseek(view.fd, 0, SEEK_SET) != 0) return Fail(ErrorOf(errno));
  size->QuadPart = end;
  return 1;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped) {
  return ReadOrWrite(file, buffer, length, transferred, overlapped, false);
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD length, DWORD* transferred,
               OVERLAPPED* overlapped) {
  return ReadOrWrite(file, const_cast<void*>(buffer), length, transferred, overlapped, true);
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) {
  std::unique_lock lock(Objects().mutex);
  for (;;) {
    FileObject* f = Find<FileObject>(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!overlapped) return Fail(ERROR_INVALID_PARAMETER);
    AttemptPending(*f, overlapped->hEvent);
    auto it = std::find_if(f->pending.begin(), f->pending.end(),
                           [&](const PendingTransfer& t) { return t.overlapped == overlapped; });
    if (it == f->pending.end()) break;
    if (!wait) return Fail(ERROR_IO_INCOMPLETE);
    pollfd ready{f->fd, PollEvents(*it), 0};
    lock.unlock();
    poll(&ready, 1, -1);
    lock.lock();
  }
  if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal == kStatusCancelled) return Fail(ERROR_OPERATION_ABORTED);
  if (overlapped->Internal != 0) return Fail(ERROR_GEN_FAILURE);
  return 1;
}

BOOL CancelIo(HANDLE file) {
  std::lock_guard lock(Objects().mutex);
  FileObject* f = Find<FileObject>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  for (const PendingTransfer& t : f->pending) Complete(t.overlapped, kStatusCancelled, 0);
  f->pending.clear();
  return 1;
}

BOOL CloseHandle(HANDLE object) {
  std::lock_guard lock(Objects().mutex);
  auto& objects = Objects().objects;
  auto it = objects.find(reinterpret_cast<std::uintptr_t>(object));
  if (it == objects.end() || std::holds_alternative<ListObject>(it->second))
    return Fail(ERROR_INVALID_HANDLE);
  // Transfers still waiting are dropped unfinished: their records may be gone with the caller.
  if (auto* file = std::get_if<FileObject>(&it->second)) close(file->fd);
  objects.erase(it);
  return 1;
}

HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState,
                    const WCHAR* name) try {
  if (securityAttributes || name) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
  std::lock_guard lock(Objects().mutex);
  return Insert(EventObject{manualReset != 0, initialState != 0});
} catch (const std::exception&) {
  return Fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  constexpr std::int64_t kNsPerMs = 1'000'000;
  std::int64_t deadline = NowNs() + std::int64_t{milliseconds} * kNsPerMs;
  std::unique_lock lock(Objects().mutex);
  for (;;) {
    auto* event = Find<EventObject>(object);
    if (!event) return Fail<DWORD>(ERROR_INVALID_HANDLE, WAIT_FAILED);
    // The transfers that signal this event when they finish, and the nodes they wait for.
    std::vector<pollfd> nodes;
    for (auto& [key, entry] : Objects().objects) {
      auto* file = std::get_if<FileObject>(&entry);
      if (!file) continue;
      AttemptPending(*file, object);
      for (const PendingTransfer& t : file->pending)
        if (t.overlapped->hEvent == object) nodes.push_back({file->fd, PollEvents(t), 0});
    }
    if (event->signalled) {
      if (!event->manualReset) event->signalled = false;
      return WAIT_OBJECT_0;
    }
    // Whole milliseconds rounded up, so that the wait never ends early.
    std::int64_t left = deadline - NowNs();
    if (milliseconds != kInfinite && left <= 0) return WAIT_TIMEOUT;
    int timeout =
        milliseconds == kInfinite ? -1 : static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
    lock.unlock();
    int ready = poll(nodes.data(), nodes.size(), timeout);
    int error = errno;
    lock.lock();
    if (ready < 0 && error != EINTR) return Fail<DWORD>(ErrorOf(error), WAIT_FAILED);
  }
}

BOOL ResetEvent(HANDLE event) {
  std::lock_guard lock(Objects().mutex);
  auto* e = Find<EventObject>(event);
  if (!e) return Fail(ERROR_INVALID_HANDLE);
  e->signalled = false;
  return 1;
}

DWORD GetLastError() {
  return lastError;
}

void Sleep(DWORD milliseconds) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += milliseconds / 1000;
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000;
  if (until.tv_nsec >= 1'000'000'000) {
    until.tv_sec += 1;
    until.tv_nsec -= 1'000'000'000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = NowNs();
  return 1;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1'000'000'000;
  return 1;
}

}  // namespace platform
