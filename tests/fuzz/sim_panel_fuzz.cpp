// The simulated panel's parsing of what the host sends: arbitrary output reports of any length,
// data reports and input fetches, in any order, with any of its reply faults.
#include <array>
#include <vector>

#include "fuzz_input.h"
#include "sim/panel.h"

namespace {

// Plays the input as a script against one simulated panel: two bytes set its reply fault and the
// data report that fails, then a selector byte per step picks the call and the bytes after it are
// its operands. The panel lives through the whole script, so a later step meets whatever state the
// earlier ones left. Because a step starts by consuming its selector, the loop ends with the
// input.
enum class Step { OutputReport, AnyLengthReport, DataReport, InputFetch };

constexpr std::size_t kReportBytes = 64;
constexpr std::size_t kDataReportBytes = 1024;
constexpr unsigned kReplyFaults = 8;

std::vector<std::uint8_t> Padded(std::span<const std::uint8_t> bytes, std::size_t size) {
  std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
  padded.resize(size);
  return padded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  sim::PanelDevice panel;
  panel.replyFault = static_cast<sim::ReplyFault>(in.U8() % kReplyFaults);
  panel.failDataReportAt = in.U8();

  while (in.Left() > 0) {
    switch (static_cast<Step>(in.U8() % 4)) {
      case Step::OutputReport:
        panel.SetOutputReport(Padded(in.Take(kReportBytes), kReportBytes));
        break;
      case Step::AnyLengthReport: {
        auto bytes = in.Take(in.U8());
        fuzz::Require(!panel.SetOutputReport(bytes) || bytes.size() == kReportBytes,
                      "only a 64-byte report is taken");
        break;
      }
      case Step::DataReport: {
        std::uint8_t head = in.U8();
        // The length byte counts in fours, so its largest value, 255, gives 1020 bytes: they fit
        // in 1024 and Padded cuts nothing off.
        auto report = Padded(in.Take(in.U8() * 4), kDataReportBytes);
        report[0] = head;
        panel.Write(report);
        break;
      }
      case Step::InputFetch: {
        std::array<std::uint8_t, kReportBytes> report{};
        report[0] = in.U8();
        if (panel.GetInputReport(report) && panel.replyFault == sim::ReplyFault::None) {
          // Bytes 4 to 7 are the payload length, low byte first, so 20 or 19 sits in byte 4 with
          // zeros above it.
          bool deviceInfo = report[2] == 0x15 && report[4] == 20;
          bool displayMode = report[2] == 0x53 && report[4] == 19;
          fuzz::Require(report[0] == 0x6B && report[1] == 0x5A && (deviceInfo || displayMode) &&
                            report[5] == 0 && report[6] == 0 && report[7] == 0,
                        "a fault-free panel answers only well-formed replies");
        }
        break;
      }
    }
  }
  return 0;
}
