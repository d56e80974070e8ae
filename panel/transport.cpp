// The report transport: frames built in place, each report retried.
#include "panel/transport.h"

#include <algorithm>
#include <cstring>

#include "hid/platform.h"

namespace panel {

using namespace platform;

namespace {

// A failed report is tried again this many times, 1 ms apart.
constexpr int kRetries = 10;

// Sleeps until at least 1 ms has passed on the monotonic clock, however coarse Sleep is.
void WaitBeforeRetry() {
  LARGE_INTEGER frequency{}, start{}, now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  do {
    Sleep(1);
    QueryPerformanceCounter(&now);
  } while ((now.QuadPart - start.QuadPart) * 1000 < frequency.QuadPart);
}

// One attempt and up to ten retries; the handle is read afresh for each, so a close made
// meanwhile takes effect at once. An all-ones handle fails without a call.
template <typename Attempt>
bool WithRetries(const PanelState& state, Attempt attempt) {
  for (int tries = 0;; ++tries) {
    HANDLE device = state.handle;
    if (device != INVALID_HANDLE_VALUE && attempt(device) == 1) return true;
    if (tries == kRetries) return false;
    WaitBeforeRetry();
  }
}

}  // namespace

int SendCommand(PanelState& state, std::uint8_t number, std::uint32_t length,
                const std::uint8_t* payload, std::uint32_t count) {
  if (count > kMaxPayload) return 0;
  CommandFrame frame{};
  frame[0] = kMagic0;
  frame[1] = kMagic1;
  frame[kNumberOffset] = number;
  WriteLe32(&frame[kLengthOffset], length);
  if (count > 0) std::memcpy(&frame[kPayloadOffset], payload, count);
  return WriteCommandReport(state, frame);
}

int WriteCommandReport(PanelState& state, const CommandFrame& frame) {
  if (state.handle == nullptr) return 0;
  state.outputReport[0] = kCommandReportId;
  std::copy(frame.begin(), frame.end(), state.outputReport.begin() + 1);
  return WithRetries(state, [&](HANDLE device) {
    return HidD_SetOutputReport(device, state.outputReport.data(), kReportSize);
  });
}

int ReadReplyReport(PanelState& state, ReplyFrame& destination) {
  if (state.handle == nullptr) return 0;
  state.inputReport[0] = kCommandReportId;
  bool fetched = WithRetries(state, [&](HANDLE device) {
    return HidD_GetInputReport(device, state.inputReport.data(), kReportSize);
  });
  destination = state.inputReport;
  return fetched ? 1 : 0;
}

}  // namespace panel
