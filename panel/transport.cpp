#include "panel/transport.h"

#include <algorithm>
#include <cstring>

#include "hid/platform.h"
#include "panel/panel_state.h"

namespace panel {

using namespace platform;

namespace {

// A failed report is tried again this many times, 1 ms apart.
constexpr int kRetries = 10;

std::array<std::uint8_t, kReportSize> gOutputReport{};
// Only byte 0 is set before each fetch; the rest keeps what the previous fetch left.
std::array<std::uint8_t, kReportSize> gInputReport{};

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
bool WithRetries(Attempt attempt) {
  for (int tries = 0;; ++tries) {
    HANDLE device = gPanelState.handle;
    if (device != INVALID_HANDLE_VALUE && attempt(device) == 1) return true;
    if (tries == kRetries) return false;
    WaitBeforeRetry();
  }
}

}  // namespace

int SendCommand(std::uint8_t number, std::uint32_t length, const std::uint8_t* payload,
                std::uint32_t count) {
  if (count > kMaxPayload) return 0;
  CommandFrame frame{};
  frame[0] = kMagic0;
  frame[1] = kMagic1;
  frame[kNumberOffset] = number;
  WriteLe32(&frame[kLengthOffset], length);
  if (count > 0) std::memcpy(&frame[kPayloadOffset], payload, count);
  return WriteCommandReport(frame);
}

int WriteCommandReport(const CommandFrame& frame) {
  if (gPanelState.handle == nullptr) return 0;
  gOutputReport[0] = kCommandReportId;
  std::copy(frame.begin(), frame.end(), gOutputReport.begin() + 1);
  return WithRetries([](HANDLE device) {
    return HidD_SetOutputReport(device, gOutputReport.data(), kReportSize);
  });
}

int ReadReplyReport(ReplyFrame& destination) {
  if (gPanelState.handle == nullptr) return 0;
  gInputReport[0] = kCommandReportId;
  bool fetched = WithRetries(
      [](HANDLE device) { return HidD_GetInputReport(device, gInputReport.data(), kReportSize); });
  destination = gInputReport;
  return fetched ? 1 : 0;
}

}  // namespace panel
