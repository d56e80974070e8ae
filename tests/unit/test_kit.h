// The helpers every unit suite shares: case names, the panel's command reports as bytes, text
// conversions, and readings of the simulated platform's call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "hid/platform.h"
#include "klav.h"
#include "sim/sim.h"

namespace testkit {

using Bytes = std::vector<std::uint8_t>;
using Trace = std::vector<std::string>;

inline constexpr std::size_t kCommandReportSize = 64;
// Offsets in a command report, behind its report ID.
inline constexpr std::size_t kCommandNumberByte = 3;
inline constexpr std::size_t kLengthFieldByte = 5;
inline constexpr std::size_t kPayloadByte = 9;
// A reply carries its number at the same offset as a frame, from the start of its report.
inline constexpr std::size_t kReplyNumberByte = 2;

// Gives each case of a table its name in the test list.
inline constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// A command's output report: report ID, magic, number, a zero byte, the length field least
// significant byte first, then the payload and zeros to the end.
inline Bytes CommandReport(std::uint8_t number, std::uint32_t lengthField, const Bytes& payload) {
  Bytes report(kCommandReportSize, 0);
  report[0] = 0x01;
  report[1] = 0x6B;
  report[2] = 0x5A;
  report[kCommandNumberByte] = number;
  for (int i = 0; i < 4; ++i)
    report[kLengthFieldByte + i] = static_cast<std::uint8_t>(lengthField >> (8 * i));
  std::copy(payload.begin(), payload.end(), report.begin() + kPayloadByte);
  return report;
}

// The bytes of a narrow text, as a payload carries it.
inline Bytes BytesOfText(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A path handed out by GetConnectedHidDevices, as the UTF-16 text the platform reported.
inline std::u16string TextOfPath(const klav_wchar* path) {
  return std::u16string(reinterpret_cast<const char16_t*>(path));
}

// The interface path that the open yielding `handle` was made on; empty when no open did.
inline std::u16string PathOpenedAs(platform::HANDLE handle) {
  for (const sim::Call& call : sim::Calls(sim::Op::CreateFile))
    if (call.result == reinterpret_cast<std::int64_t>(handle)) return call.path;
  return {};
}

// The bytes of every output report sent since the log was last cleared, failed attempts included.
inline std::vector<Bytes> OutputReports() {
  std::vector<Bytes> reports;
  for (const sim::Call& call : sim::Calls(sim::Op::SetOutputReport)) {
    EXPECT_EQ(call.a, kCommandReportSize);
    reports.push_back(call.data);
  }
  return reports;
}

inline std::string Hex(std::uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// The log in a readable form, in order: "command 20" and "reply 15" by number, "data" for a data
// report, "sleep 1" for a pause, and with `withHandleCalls` the attributes, cancel, flush and
// close calls by name. A failed report or write is marked with a trailing "!".
inline Trace WireTrace(bool withHandleCalls = false) {
  Trace trace;
  for (const sim::Call& call : sim::Log()) {
    std::string event;
    switch (call.op) {
      case sim::Op::SetOutputReport:
        event = "command " + Hex(call.data.at(kCommandNumberByte));
        break;
      case sim::Op::GetInputReport:
        event = "reply " + Hex(call.data.at(kReplyNumberByte));
        break;
      case sim::Op::WriteFile:
        event = "data";
        break;
      case sim::Op::Sleep:
        trace.push_back("sleep " + std::to_string(call.a));
        continue;
      case sim::Op::GetAttributes:
      case sim::Op::CancelIo:
      case sim::Op::FlushQueue:
      case sim::Op::CloseHandle:
        if (withHandleCalls) trace.push_back(sim::OpName(call.op));
        continue;
      default:
        continue;
    }
    if (call.result != 1) event += "!";
    trace.push_back(event);
  }
  return trace;
}

}  // namespace testkit

namespace sim {
// Readable failure messages for sequences of operations.
inline void PrintTo(Op op, std::ostream* os) {
  *os << OpName(op);
}
}  // namespace sim
