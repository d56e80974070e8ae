#include <gtest/gtest.h>

#include "hid/device_path.h"
#include "sim/sim.h"

namespace {

TEST(DevicePath, MatchesOwnFields) {
  auto path = sim::MakePath(0x7e1a, 0x3c52, 0, 1);
  EXPECT_TRUE(hid::DevicePathMatches(path, 0x7e1a, 0x3c52, 0, 1));
  EXPECT_FALSE(hid::DevicePathMatches(path, 0x7e1a, 0x3c52, 1, 1));
}

}  // namespace
