// Shared fixture of the unit tests: a fresh simulated bus for every test, and readings of the
// platform call log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hid/platform.h"
#include "klav.h"
#include "sim/sim.h"
#include "tests/unit/test_kit.h"

namespace simtest {

using namespace testkit;

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

template <typename Param>
class SimTestWithParam : public SimTest, public ::testing::WithParamInterface<Param> {};

// Attaches a plain HID device under a path given verbatim, reporting these IDs.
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
