#include "hid/close_handle.h"

namespace hid {

using namespace platform;

CloseOutcome CloseHidHandle(HANDLE device) {
  // Only the lowest bit of each answer counts, as the platform's truth values are read.
  bool cancelled = CancelIo(device) & 1;
  bool flushed = HidD_FlushQueue(device) & 1;
  bool closed = CloseHandle(device) & 1;
  return {cancelled && flushed && closed, closed};
}

}  // namespace hid
