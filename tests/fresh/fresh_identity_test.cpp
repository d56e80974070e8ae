// Runs alone in its own process: the model code of a panel that matches no identity starts out
// empty only when no earlier identification ran.
#include <gtest/gtest.h>

#include <cstring>

#include "klav.h"
#include "sim/panel.h"

TEST(FreshProcess, UnlistedPanelHasNoProductName) {
  sim::AttachPanel(0x5C3F, 0x2B41);
  std::uint32_t count = 0;
  ASSERT_EQ(KLAV_InitDevice(&count), Success);
  PanelDeviceInfo info{};
  ASSERT_EQ(KLAV_GetDeviceInfo(&info, 0), Success);
  const char noName[sizeof info.productName] = {};
  EXPECT_EQ(std::memcmp(info.productName, noName, sizeof noName), 0);
  EXPECT_EQ(info.vendorId, 0x5C3F);
  EXPECT_EQ(info.productId, 0x2B41);
  EXPECT_EQ(KLAV_CloseDevice(), Success);
}
