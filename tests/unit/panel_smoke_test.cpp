/*
 * Takes one simulated panel through opening, identification, a mode switch, a sync setting and
 * closing, and checks the exported answers against the state the device holds and the list of
 * files left open.
 */
#include <gtest/gtest.h>

#include "panel/panel_exports.h"
#include "sim/panel.h"

namespace {

TEST(PanelSmoke, OpensIdentifiesAndCloses) {
  sim::Reset();
  auto attached = sim::AttachPanel();
  attached.panel->direction = 90;
  ASSERT_EQ(InitDevice_K915(), 1);
  std::uint32_t w[5];
  EXPECT_EQ(GetDeviceInfo(&w[0], &w[1], &w[2], &w[3], &w[4]), 1);
  EXPECT_EQ(w[0], 24u);
  EXPECT_EQ(w[2], 90u);
  EXPECT_EQ(CheckHandle(), 1);
  EXPECT_EQ(SwitchMode_Dynamic(), 1);
  EXPECT_EQ(attached.panel->displayMode, sim::DisplayMode::Dynamic);
  EXPECT_EQ(SetSyncMode(2), 1);
  EXPECT_EQ(attached.panel->syncMode, 2u);
  EXPECT_EQ(CloseDevice_K915(), 1);
  EXPECT_EQ(CheckHandle(), 0);
  EXPECT_TRUE(sim::OpenFiles().empty());
}

}  // namespace
