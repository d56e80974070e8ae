/*
 * Opens the one simulated panel through the object API, switches it to dynamic mode, uploads a
 * picture and closes, then checks that the panel stored exactly those bytes and no file stayed
 * open.
 */
#include <gtest/gtest.h>

#include "api/klav_exports.h"
#include "sim/panel.h"

namespace {

TEST(RoadSmoke, PictureUploadThroughTheObjectApi) {
  sim::Reset();
  auto attached = sim::AttachPanel();
  std::uint32_t count = 9;
  ASSERT_EQ(KLAV_InitDevice(&count), Success);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(KLAV_SwitchMode_Dynamic(0), Success);
  std::vector<std::uint8_t> picture(3000, 0xAB);
  EXPECT_EQ(KLAV_UploadImage_Dynamic(picture.data(), 3000, 0), Success);
  EXPECT_EQ(KLAV_CloseDevice(), Success);
  EXPECT_EQ(attached.panel->storage.at("M7-S0-O-R0.png"), picture);
  EXPECT_TRUE(sim::OpenFiles().empty());
}

}  // namespace
