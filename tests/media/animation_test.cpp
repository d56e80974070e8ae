// Animated GIFs and WebPs decoded frame by frame: each frame composited on the canvas as viewers
// show it, with its delay, and the bounds that stop a file before it costs too much.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "media/animation_prep.h"
#include "media/decode_animation.h"
#include "picture_fixtures.h"

namespace {

using Pixel = std::array<int, 4>;
constexpr Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kLime{0, 255, 0, 255},
    kClear{0, 0, 0, 0};

struct Frame {
  std::vector<Pixel> pixels;
  int delayMs;
};

media::AnimationBounds Bounds(int maxFrames = 100, long long maxWork = 1'000'000) {
  return {{1'000'000, 0, 0, 0}, maxFrames, maxWork};
}

media::DecodeResult Decode(std::span<const std::uint8_t> file, const media::AnimationBounds& bounds,
                           std::vector<Frame>& frames, std::string& error) {
  return media::DecodeAnimation(
      file, bounds,
      [&](const std::uint8_t* rgba, int width, int height, int delayMs) {
        Frame frame{{}, delayMs};
        for (int i = 0; i < width * height; ++i)
          frame.pixels.push_back({rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]});
        frames.push_back(frame);
        return true;
      },
      error);
}

TEST(Animation, GifFramesAreLaidOnTheCanvasAndDisposedOf) {
  std::vector<Frame> frames;
  std::string error;
  ASSERT_EQ(Decode(fixtures::kAnimatedGif, Bounds(), frames, error), media::DecodeResult::Decoded)
      << error;
  ASSERT_EQ(frames.size(), 3u);
  const std::vector<Pixel> expected[] = {
      {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed},
      {kRed, kBlue, kBlue, kRed, kRed, kRed, kRed, kRed},
      // The blue frame's place cleared; the lime pixel over what lay there.
      {kRed, kClear, kClear, kRed, kRed, kRed, kRed, kLime},
  };
  // No delay is shown as viewers show it; 20 ms is kept.
  const int delays[] = {100, 20, media::kDefaultFrameDelay};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].pixels, expected[i]) << "frame " << i;
    EXPECT_EQ(frames[i].delayMs, delays[i]) << "frame " << i;
  }
}

TEST(Animation, WebpFramesComeWithTheirDelays) {
  std::vector<Frame> frames;
  std::string error;
  ASSERT_EQ(Decode(fixtures::kAnimatedWebp, Bounds(), frames, error), media::DecodeResult::Decoded)
      << error;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].pixels, std::vector<Pixel>(8, kRed));
  EXPECT_EQ(frames[1].pixels, std::vector<Pixel>(8, kBlue));
  EXPECT_EQ(frames[0].delayMs, 100);
  EXPECT_EQ(frames[1].delayMs, 100);
}

TEST(Animation, BoundsRefuseBeforeTheWork) {
  struct Case {
    std::span<const std::uint8_t> file;
    media::AnimationBounds bounds;
  } cases[] = {
      {fixtures::kAnimatedGif, Bounds(2)},
      {fixtures::kAnimatedWebp, Bounds(1)},
      // Three frames of a canvas of 8 pixels are 24 composited.
      {fixtures::kAnimatedGif, Bounds(100, 23)},
      {fixtures::kAnimatedWebp, Bounds(100, 15)},
      {fixtures::kAnimatedGif, {{7, 0, 0, 0}, 100, 1000}},
  };
  for (const Case& c : cases) {
    std::vector<Frame> frames;
    std::string error;
    EXPECT_EQ(Decode(c.file, c.bounds, frames, error), media::DecodeResult::TooLarge) << error;
    EXPECT_FALSE(error.empty());
  }
  std::vector<Frame> frames;
  std::string error;
  EXPECT_EQ(Decode(fixtures::kAnimatedGif, Bounds(3, 24), frames, error),
            media::DecodeResult::Decoded)
      << error;
}

TEST(Animation, PreparedFramesAreFittedOverTheBackground) {
  ASSERT_TRUE(media::IsAnimation(fixtures::kAnimatedGif));
  ASSERT_TRUE(media::IsAnimation(fixtures::kAnimatedWebp));
  ASSERT_FALSE(media::IsAnimation(fixtures::kStillGif));
  std::vector<media::AnimationFrame> frames;
  std::string error;
  // At the canvas's size, where fitting keeps every pixel: the cleared ones show the background.
  media::FitRequest request{4, 2, media::Fit::Stretch, {10, 20, 30}};
  ASSERT_TRUE(media::PrepareAnimation(fixtures::kAnimatedGif, request, frames, error)) << error;
  ASSERT_EQ(frames.size(), 3u);
  const media::Picture& last = frames[2].picture;
  ASSERT_EQ(last.width, 4);
  ASSERT_EQ(last.height, 2);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &last.rgb[(static_cast<std::size_t>(y) * 4 + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(0, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(at(1, 0), (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(at(3, 1), (std::array<int, 3>{0, 255, 0}));
  // A still picture is no animation to prepare.
  EXPECT_FALSE(media::PrepareAnimation(fixtures::kQuadrantsJpeg, request, frames, error));
  EXPECT_TRUE(frames.empty());
}

}  // namespace
