// Shared ground of the file transfer tests: an open simulated panel, a scratch directory for the
// files a test uploads, and readings of what crossed the wire.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "klav.h"
#include "sim/panel.h"
#include "sim/sim.h"
#include "tests/unit/test_kit.h"

namespace transfer_test {

using namespace testkit;

inline constexpr std::size_t kDataReportBytes = 1024;
inline constexpr std::size_t kDataPerReport = kDataReportBytes - 1;
inline constexpr std::uint8_t kFileHeader = 0x20;
inline constexpr std::uint8_t kTransferStart = 0x22;
inline constexpr std::uint8_t kTransferEnd = 0x26;
inline constexpr std::uint16_t kVendorId = 0x7E1A;
inline constexpr std::uint16_t kProductId = 0x3C52;

// Bytes that do not repeat with the 1023-byte stride of the data reports, so a report carrying
// the wrong slice of the file shows.
inline Bytes Pattern(std::size_t size, std::uint8_t seed = 0) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8) + seed);
  return bytes;
}

inline Bytes HeaderReport(std::uint32_t size, std::string_view name) {
  Bytes payload(4 + name.size());
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(size >> (8 * i));
  std::copy(name.begin(), name.end(), payload.begin() + 4);
  return CommandReport(kFileHeader, static_cast<std::uint32_t>(payload.size()), payload);
}

inline std::vector<std::uint32_t> Sleeps() {
  std::vector<std::uint32_t> pauses;
  for (const sim::Call& call : sim::Calls(sim::Op::Sleep)) pauses.push_back(call.a);
  return pauses;
}

// The trace of a transfer that went through: header, pause, start, the reports, end, pause.
inline std::vector<std::string> CleanTrace(std::size_t dataReports) {
  std::vector<std::string> trace = {"command 20", "sleep 1", "command 22"};
  trace.insert(trace.end(), dataReports, "data");
  trace.insert(trace.end(), {"command 26", "sleep 1"});
  return trace;
}

inline bool NothingOnTheWire() {
  return sim::Calls(sim::Op::SetOutputReport).empty() && sim::Calls(sim::Op::WriteFile).empty();
}

// A fresh bus with one panel, opened as a host opens it; the log starts after the opening. Each
// test gets its own scratch directory, removed afterwards.
class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenPanel(std::make_shared<sim::PanelDevice>());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = std::filesystem::temp_directory_path() / ("klav-" + name + "-" + std::to_string(stamp));
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    CloseDevice_K915();
    sim::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Puts `device` on a fresh bus in place of the panel and opens it.
  void OpenPanel(std::shared_ptr<sim::PanelDevice> device) {
    CloseDevice_K915();
    sim::Reset();
    sim::Interface interface;
    interface.path = sim::MakePath(kVendorId, kProductId, 0);
    interface.vendorId = kVendorId;
    interface.productId = kProductId;
    interface.device = device;
    sim::Attach(std::move(interface));
    ASSERT_EQ(InitDevice_K915(), 1);
    panel_ = std::move(device);
    sim::ClearLog();
  }

  // Writes `bytes` to a file of the scratch directory; its path as the library takes it.
  std::string MakeFile(const std::string& name, const Bytes& bytes) {
    std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::filesystem::path dir_;
  std::shared_ptr<sim::PanelDevice> panel_;
};

}  // namespace transfer_test
