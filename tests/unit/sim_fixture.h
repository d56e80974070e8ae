// Shared fixture of the unit tests: a fresh simulated bus for every test, and readings of the
// platform call log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "exports/klav.h"
#include "hid/platform.h"
#include "sim/sim.h"

namespace simtest {

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

template <typename Param>
class SimTestWithParam : public SimTest, public ::testing::WithParamInterface<Param> {};

// gtest names parameterised cases after the `name` field of their parameter.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

// Attaches a plain HID device under a path given verbatim, reporting these IDs.
// A path handed out by GetConnectedHidDevices, as the UTF-16 text the platform reported.
inline std::u16string PathText(const klav_wchar* path) {
  return std::u16string(reinterpret_cast<const char16_t*>(path));
}

inline std::size_t AttachPath(std::u16string path, std::uint16_t vendorId,
                              std::uint16_t productId) {
  sim::Interface interface;
  interface.path = std::move(path);
  interface.vendorId = vendorId;
  interface.productId = productId;
  interface.device = std::make_shared<sim::HidDevice>();
  return sim::Attach(std::move(interface));
}

// The handles that logged CreateFileW calls returned, failed opens left out.
inline std::vector<platform::HANDLE> OpenedHandles() {
  std::vector<platform::HANDLE> handles;
  for (const sim::Call& call : sim::Calls(sim::Op::CreateFile)) {
    auto handle = reinterpret_cast<platform::HANDLE>(call.result);
    if (handle != platform::INVALID_HANDLE_VALUE) handles.push_back(handle);
  }
  return handles;
}

// The path of the logged open that returned `handle`, empty when no open did.
inline std::u16string PathOpenedAs(platform::HANDLE handle) {
  for (const sim::Call& call : sim::Calls(sim::Op::CreateFile))
    if (reinterpret_cast<platform::HANDLE>(call.result) == handle) return call.path;
  return {};
}

inline std::size_t CallsOn(sim::Op op, platform::HANDLE handle) {
  auto calls = sim::Calls(op);
  return std::count_if(calls.begin(), calls.end(),
                       [&](const sim::Call& call) { return call.handle == handle; });
}

// The operations of the log, in order.
inline std::vector<sim::Op> LoggedOps() {
  std::vector<sim::Op> ops;
  for (const sim::Call& call : sim::Log()) ops.push_back(call.op);
  return ops;
}

}  // namespace simtest

namespace sim {
// Readable failure messages for sequences of operations.
inline void PrintTo(Op op, std::ostream* os) {
  *os << OpName(op);
}
}  // namespace sim
