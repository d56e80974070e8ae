// klav_media_prepare_clip as a host sees it: refusals before ffmpeg runs, and a real clip made
// by the ffmpeg on PATH where there is one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "klav_media.h"

namespace {

namespace fs = std::filesystem;

// Starts from a request the library accepts and changes one field at a time, so that a refusal can
// be put down to that change. Bad arguments and a missing file are tried first, then a good file
// with PATH pointed at a folder without ffmpeg, and outside Windows a real clip is cut and
// measured. The environment belongs to the whole process, so the test that moves PATH has to put
// it back before another test looks for ffmpeg. In the real run a generated source goes through
// the library into a buffer, then to a file that ffprobe reads, while the callback gathers the
// progress.
klav_media_clip_target ClipTarget() {
  klav_media_clip_target target{};
  target.frame = {64, 48, KLAV_MEDIA_FIT_COVER, 0, KLAV_MEDIA_PNG_SMALLEST};
  target.max_bytes = 1 << 20;
  target.max_fps = 30;
  return target;
}

void SetPath(const std::string& value) {
#ifdef _WIN32
  _putenv_s("PATH", value.c_str());
#else
  setenv("PATH", value.c_str(), 1);
#endif
}

// A file of some bytes in the temporary folder, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::string& name) : path_(fs::temp_directory_path() / name) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before a test passes the path on.
    std::ofstream(path_, std::ios::binary) << "not a clip";
  }
  ~TempFile() {
    // The overload taking an error code does not throw, which matters in a destructor.
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  std::string Utf8() const {
    // The element type is char or char8_t depending on the language standard; copying by iterators
    // compiles with both.
    auto text = path_.u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  fs::path path_;
};

TEST(KlavMediaClip, RefusalsComeBeforeFfmpegRuns) {
  TempFile file("klav_media_clip_refusal.mp4");
  std::string path = file.Utf8();
  auto with = [](auto change) {
    klav_media_clip_target t = ClipTarget();
    change(t);
    return t;
  };
  struct Case {
    const char* name;
    const char* path;
    klav_media_clip_target target;
    int32_t expected;
  };
  const Case cases[] = {
      {"null path", nullptr, ClipTarget(), KLAV_MEDIA_INVALID_ARGUMENT},
      {"empty path", "", ClipTarget(), KLAV_MEDIA_INVALID_ARGUMENT},
      {"max_bytes 0", path.c_str(), with([](auto& t) { t.max_bytes = 0; }),
       KLAV_MEDIA_INVALID_ARGUMENT},
      {"max_fps 0", path.c_str(), with([](auto& t) { t.max_fps = 0; }),
       KLAV_MEDIA_INVALID_ARGUMENT},
      {"max_fps 121", path.c_str(), with([](auto& t) { t.max_fps = 121; }),
       KLAV_MEDIA_INVALID_ARGUMENT},
      {"negative start", path.c_str(), with([](auto& t) { t.start_seconds = -1; }),
       KLAV_MEDIA_INVALID_ARGUMENT},
      {"NaN duration", path.c_str(),
       with([](auto& t) { t.duration_seconds = std::numeric_limits<double>::quiet_NaN(); }),
       KLAV_MEDIA_INVALID_ARGUMENT},
      {"frame of width 0", path.c_str(), with([](auto& t) { t.frame.width = 0; }),
       KLAV_MEDIA_INVALID_ARGUMENT},
      {"missing file", "/no/such/folder/clip.mp4", ClipTarget(), KLAV_MEDIA_FILE_UNREADABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer starts non-null with size 5, so a refusal that merely left it alone would fail
    // the two checks below.
    std::uint8_t stale = 0;
    klav_media_buffer out{&stale, 5};
    EXPECT_EQ(klav_media_prepare_clip(c.path, &c.target, nullptr, nullptr, &out), c.expected)
        << klav_media_error_text();
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(out.size, 0u);
    EXPECT_GT(std::string(klav_media_error_text()).size(), 10u);
  }
  klav_media_clip_target target = ClipTarget();
  EXPECT_EQ(klav_media_prepare_clip(path.c_str(), &target, nullptr, nullptr, nullptr),
            KLAV_MEDIA_INVALID_ARGUMENT);
  EXPECT_EQ(klav_media_prepare_clip(path.c_str(), nullptr, nullptr, nullptr, nullptr),
            KLAV_MEDIA_INVALID_ARGUMENT);

  // Without ffmpeg on PATH the call says so, and the host's PATH is back for the next test.
  const char* saved = std::getenv("PATH");
  // Copied before PATH changes, because setenv may invalidate the pointer getenv gave.
  std::string kept = saved ? saved : "";
  SetPath((fs::temp_directory_path() / "klav_media_no_such_folder").string());
  klav_media_buffer out{};
  // EXPECT rather than ASSERT: a failed ASSERT would return here and leave the process with the
  // wrong PATH.
  EXPECT_EQ(klav_media_prepare_clip(path.c_str(), &target, nullptr, nullptr, &out),
            KLAV_MEDIA_NO_FFMPEG);
  EXPECT_NE(std::string(klav_media_error_text()).find("ffmpeg"), std::string::npos);
  SetPath(kept);
}

struct Progress {
  std::vector<double> fractions;
  // A C callback has no object, so the context pointer carries the Progress to append to.
  static void KLAV_MEDIA_CALL Record(double fraction, void* context) {
    static_cast<Progress*>(context)->fractions.push_back(fraction);
  }
};

#ifndef _WIN32
// The duration ffprobe reads from the file, in seconds; negative when it cannot.
double Duration(const fs::path& file) {
  std::string command =
      "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1;
  // Output that is not a number leaves -1, which no expected length comes near.
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  pclose(pipe);
  return seconds;
}

TEST(KlavMediaClip, AClipComesBackAsAnMp4OfItsPart) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg on PATH";
  fs::path folder = fs::temp_directory_path() / ("klav_media_clip_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The space and the non-ASCII letter test that the path reaches ffmpeg whole.
  fs::path source = folder / "source ä.mp4";
  std::string make =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 3 '" + source.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);

  // Second 1 to 2 lies inside the 3 second source, and 64x48 has the same 4:3 shape as 320x240, so
  // cover has nothing to cut.
  klav_media_clip_target target = ClipTarget();
  target.start_seconds = 1;
  target.duration_seconds = 1;
  target.max_fps = 10;
  Progress progress;
  klav_media_buffer out{};
  ASSERT_EQ(
      klav_media_prepare_clip(source.string().c_str(), &target, Progress::Record, &progress, &out),
      KLAV_MEDIA_OK)
      << klav_media_error_text();
  ASSERT_GT(out.size, 12u);
  EXPECT_LE(out.size, target.max_bytes);
  // An MP4 opens with a four-byte box size followed by the box type, hence the offset of 4; the
  // size check above makes these bytes readable.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data) + 4, 4), "ftyp");
  fs::path made = folder / "made.mp4";
  std::ofstream(made, std::ios::binary)
      .write(reinterpret_cast<char*>(out.data), static_cast<std::streamsize>(out.size));
  klav_media_free(&out);
  // At 10 frames a second one frame lasts 0.1 s, so the tolerance allows one frame too many or too
  // few but not two.
  EXPECT_NEAR(Duration(made), 1.0, 0.15);

  ASSERT_FALSE(progress.fractions.empty());
  EXPECT_EQ(progress.fractions.back(), 1.0);
  for (std::size_t i = 1; i < progress.fractions.size(); ++i)
    EXPECT_GE(progress.fractions[i], progress.fractions[i - 1]);
  fs::remove_all(folder);
}
#endif

}  // namespace
