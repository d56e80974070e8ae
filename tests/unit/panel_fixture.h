// Shared ground of the panel link tests: a clean bus and no panel open around every test, and
// the output reports as the simulated panel received them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "klav.h"
#include "sim/panel.h"
#include "sim/sim.h"
#include "tests/unit/test_kit.h"

namespace panel_test {

using namespace testkit;

// The panel state is process-wide: a panel left open would leak into the next test. The close
// comes before the bus reset, which would otherwise take the handle away from under it.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseDevice_K915();
    sim::Reset();
  }
  void TearDown() override {
    CloseDevice_K915();
    sim::Reset();
  }

  // Attaches a panel and opens it; the log then starts after the opening.
  sim::AttachedPanel OpenPanel(std::uint16_t vendorId = 0x7E1A, std::uint16_t productId = 0x3C52) {
    sim::AttachedPanel attached = sim::AttachPanel(vendorId, productId);
    EXPECT_EQ(InitDevice_K915(), 1);
    sim::ClearLog();
    return attached;
  }
};

template <typename Param>
class PanelParamTest : public PanelTest, public ::testing::WithParamInterface<Param> {};

// The logged operations among `ops`, in the order they were called.
inline std::vector<sim::Op> OpSequence(std::initializer_list<sim::Op> ops) {
  std::vector<sim::Op> sequence;
  for (const sim::Call& call : sim::Log())
    if (std::find(ops.begin(), ops.end(), call.op) != ops.end()) sequence.push_back(call.op);
  return sequence;
}

// The one file handle left open on the bus.
inline platform::HANDLE OnlyOpenFile() {
  std::vector<platform::HANDLE> files = sim::OpenFiles();
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? nullptr : files.front();
}

}  // namespace panel_test
