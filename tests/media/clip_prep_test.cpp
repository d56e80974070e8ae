// The clip preparation as a host of the media library calls it: the progress it reports, a
// stop request, and what it tells of the clip. Needs ffmpeg and ffprobe on PATH, so it runs
// natively only; its clips are made by ffmpeg here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/program.h"
#include "media/clip_prep.h"

namespace {

namespace fs = std::filesystem;

class ClipPrep : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preparation's temporary folders go here, so that a left one is seen.
    scratch_ = fs::temp_directory_path() / ("klav-clip-prep-test-" + std::to_string(getpid()));
    fs::create_directories(scratch_ / "tmp");
    setenv("TMPDIR", (scratch_ / "tmp").c_str(), 1);
    auto found = common::FindProgram("ffmpeg");
    ASSERT_TRUE(found) << "ffmpeg is not on PATH";
    ffmpeg_ = *found;
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    fs::remove_all(scratch_);
  }
  // A clip of `seconds` at `size` made by ffmpeg.
  std::string Make(const std::string& name, const std::string& size, int seconds) {
    fs::path clip = scratch_ / name;
    common::ProgramRun run;
    run.arguments = {"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc=s=" + size + ":r=10",
                     "-t",
                     std::to_string(seconds),
                     "-c:v",
                     "libx264",
                     "-preset",
                     "ultrafast",
                     clip};
    EXPECT_EQ(common::RunProgram(ffmpeg_, run), common::ProgramEnd::Succeeded);
    return clip.string();
  }
  bool Clean() const { return fs::is_empty(scratch_ / "tmp"); }
  media::ClipRequest Request() const {
    media::ClipRequest request;
    request.frame = {240, 320, media::Fit::Cover, {}};
    request.maxBytes = 1 << 20;
    return request;
  }

  fs::path scratch_;
  fs::path ffmpeg_;
};

TEST_F(ClipPrep, ProgressRisesToOneOnceAndTheClipIsDescribed) {
  std::string clip = Make("wide.mp4", "320x180", 6);
  media::ClipRequest request = Request();
  request.startSeconds = 1;
  request.durationSeconds = 3;
  std::vector<double> fractions;
  media::PreparedClip prepared;
  ASSERT_EQ(media::PrepareClip(
                ffmpeg_, clip, request, [&](double fraction) { fractions.push_back(fraction); },
                prepared),
            media::ClipEnd::Prepared)
      << prepared.error;
  ASSERT_FALSE(fractions.empty());
  for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i], fractions[i - 1]);
  EXPECT_GE(fractions.front(), 0.0);
  EXPECT_EQ(fractions.back(), 1.0);
  EXPECT_EQ(std::count(fractions.begin(), fractions.end(), 1.0), 1);
  EXPECT_EQ(prepared.sourceWidth, 320);
  EXPECT_EQ(prepared.sourceHeight, 180);
  EXPECT_DOUBLE_EQ(prepared.sourceSeconds, 6);
  EXPECT_DOUBLE_EQ(prepared.keptSeconds, 3);
  EXPECT_GT(prepared.longestSeconds, 30);
  EXPECT_FALSE(prepared.capped);
  EXPECT_GT(prepared.mp4.size(), 8u);
  EXPECT_LE(prepared.mp4.size(), request.maxBytes);
  EXPECT_TRUE(Clean());
}

TEST_F(ClipPrep, AStopRequestEndsItWithNothingLeft) {
  std::string clip = Make("long.mp4", "640x480", 40);
  media::ClipRequest request = Request();
  bool progressed = false;
  request.stopRequested = [&] { return progressed; };
  media::PreparedClip prepared;
  EXPECT_EQ(
      media::PrepareClip(
          ffmpeg_, clip, request, [&](double fraction) { progressed = fraction > 0; }, prepared),
      media::ClipEnd::Stopped);
  EXPECT_TRUE(prepared.mp4.empty());
  EXPECT_TRUE(Clean());
}

// The clip is read through what was opened, whatever takes its name afterwards, and what the
// conversion writes lies in a folder no other user can enter.
TEST_F(ClipPrep, TheClipIsReadAsOpenedInAPrivateFolder) {
  std::string clip = Make("named.mp4", "320x180", 2);
  fs::path other = scratch_ / "other.txt";
  std::ofstream(other) << "no clip";
  media::ClipRequest request = Request();
  bool swapped = false;
  request.stopRequested = [&] {
    if (!swapped) fs::rename(other, clip);
    swapped = true;
    return false;
  };
  std::vector<std::string> modes;
  auto modesNow = [&](double) {
    for (const auto& entry : fs::recursive_directory_iterator(scratch_ / "tmp")) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.status().permissions()));
      modes.push_back(entry.path().filename().string() + " " + mode);
    }
  };
  media::PreparedClip prepared;
  ASSERT_EQ(media::PrepareClip(ffmpeg_, clip, request, modesNow, prepared),
            media::ClipEnd::Prepared)
      << prepared.error;
  EXPECT_TRUE(swapped);
  EXPECT_EQ(prepared.sourceWidth, 320);
  ASSERT_FALSE(modes.empty());
  for (const std::string& mode : modes)
    EXPECT_TRUE(mode.ends_with(" 0700") || mode.ends_with(" 0600")) << mode;
  EXPECT_TRUE(Clean());
}

}  // namespace
