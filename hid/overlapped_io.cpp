// Overlapped read and write with a 100 ms limit.
#include "hid/handle_ops.h"
#include "hid/host_buffer.h"

namespace hid {

using namespace platform;

namespace {

constexpr DWORD kTransferTimeoutMs = 100;

template <typename Start>
int TransferWithin100Ms(HANDLE device, HANDLE event, const void* buffer, std::uint32_t length,
                        Start start) {
  if (device == INVALID_HANDLE_VALUE || MissingBuffer(buffer, length)) return 0;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  bool started = start(&overlapped) || GetLastError() == ERROR_IO_PENDING;
  if (WaitForSingleObject(event, kTransferTimeoutMs) == WAIT_OBJECT_0) {
    // A transfer also completes when it failed (the device went away, the pipe broke): only its
    // own status tells whether the buffer holds what was asked for.
    DWORD transferred = 0;
    BOOL succeeded = GetOverlappedResult(device, &overlapped, &transferred, 0);
    ResetEvent(event);
    return succeeded == 1 ? 1 : 0;
  }
  CancelIo(device);
  // The cancelled transfer still owns the record and the caller's buffer until it completes.
  if (started) {
    DWORD transferred = 0;
    GetOverlappedResult(device, &overlapped, &transferred, 1);
  }
  HidD_FlushQueue(device);
  ResetEvent(event);
  return 0;
}

}  // namespace

HANDLE MakeTransferEvent() {
  return CreateEventW(nullptr, 1, 0, nullptr);
}

int ReadInputWithin100Ms(HANDLE device, HANDLE event, void* buffer, std::uint32_t length) {
  return TransferWithin100Ms(device, event, buffer, length, [&](OVERLAPPED* overlapped) {
    return ReadFile(device, buffer, length, nullptr, overlapped);
  });
}

int WriteOutputWithin100Ms(HANDLE device, HANDLE event, const void* buffer, std::uint32_t length) {
  return TransferWithin100Ms(device, event, buffer, length, [&](OVERLAPPED* overlapped) {
    return WriteFile(device, buffer, length, nullptr, overlapped);
  });
}

}  // namespace hid
