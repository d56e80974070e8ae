// The simulated library as a host developer loads it, with a folder: what lands there, what
// screen.png shows once a host stops, and which failed writes fail the call that caused them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
// stb's decoder, inlined by the cross compiler, trips a flow warning inside stb itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "klav.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kGlassWidth = 240;
constexpr int kGlassHeight = 320;
// What the simulated panel keeps in its folder besides the files it stores.
const std::set<std::string> kOwnFiles = {"panel-state.txt", "panel.lock", "screen.png",
                                         "screen-stale"};

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
  bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Picture&) const = default;
};

fs::path Folder() {
  const char* dir = std::getenv("KLAV_SIM_DIR");
  return dir ? fs::path(dir) : fs::path();
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// screen.png as it is now.
Picture Screen() {
  Bytes png = ReadFile(Folder() / "screen.png");
  Picture picture;
  int channels;
  stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &picture.width,
                                          &picture.height, &channels, 3);
  if (!pixels) return picture;
  auto* rgb = reinterpret_cast<const Rgb*>(pixels);
  picture.pixels.assign(rgb, rgb + std::size_t(picture.width) * picture.height);
  stbi_image_free(pixels);
  return picture;
}

bool MarkedStale() {
  return fs::exists(fs::symlink_status(Folder() / "screen-stale"));
}

// The screen as a host that stops leaves it: the handle closed, which draws a stale screen, then
// the panel opened again.
Picture Drawn() {
  CloseDevice_K915();
  Picture screen = Screen();
  EXPECT_FALSE(MarkedStale());
  EXPECT_EQ(InitDevice_K915(), 1);
  return screen;
}

// Left half red, right half blue.
Bytes HalfRedPng(int width, int height) {
  std::vector<Rgb> pixels(std::size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[std::size_t(y) * width + x] = x < width / 2 ? kRed : kBlue;
  Bytes png;
  stbi_write_png_to_func(
      [](void* out, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<Bytes*>(out)->insert(static_cast<Bytes*>(out)->end(), bytes, bytes + size);
      },
      &png, width, height, 3, pixels.data(), width * 3);
  return png;
}

// A PNG whose header declares a picture of that size around the pixels of a tiny one.
Bytes PngDeclaring(std::uint32_t width, std::uint32_t height) {
  constexpr std::size_t kHeaderType = 12, kHeaderData = 16, kHeaderCrc = 29;
  Bytes png = HalfRedPng(2, 2);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  put32(kHeaderData, width);
  put32(kHeaderData + 4, height);
  put32(kHeaderCrc,
        static_cast<std::uint32_t>(crc32(0, png.data() + kHeaderType, kHeaderCrc - kHeaderType)));
  return png;
}

// A card: text in one colour on another, nothing of a picture.
bool IsCard(const Picture& screen) {
  std::set<Rgb> colours(screen.pixels.begin(), screen.pixels.end());
  return colours.size() == 2;
}

// Where the red half of an upright picture lands on the glass, by direction (turned clockwise).
using Region = std::function<bool(int x, int y)>;
struct Placement {
  int direction;
  int width, height;  // the picture the panel expects for the direction
  Region red;
};
const Placement kPlacements[] = {
    {0, 240, 320, [](int x, int) { return x < kGlassWidth / 2; }},
    {90, 320, 240, [](int, int y) { return y < kGlassHeight / 2; }},
    {180, 240, 320, [](int x, int) { return x >= kGlassWidth / 2; }},
    {270, 320, 240, [](int, int y) { return y >= kGlassHeight / 2; }},
};

class SimFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Folder().empty()) << "KLAV_SIM_DIR is not set";
    for (const auto& entry : fs::directory_iterator(Folder())) fs::remove_all(entry.path());
    ASSERT_EQ(InitDevice_K915(), 1);
  }
  void TearDown() override { CloseDevice_K915(); }

  static std::string State() {
    Bytes text = ReadFile(Folder() / "panel-state.txt");
    return std::string(text.begin(), text.end());
  }
  // Whether panel-state.txt gives the key this value.
  static bool StateHas(const std::string& key, const std::string& value) {
    std::istringstream in(State());
    for (std::string k, v; in >> k >> v;)
      if (k == key && v == value) return true;
    return false;
  }

  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      std::string name = entry.path().filename().string();
      if (!kOwnFiles.count(name)) names.push_back(name);
    }
    return names;
  }
};

TEST_F(SimFolder, StoresOnlyPlainFileNames) {
  fs::path outside = Folder().parent_path() / "escaped.png";
  fs::remove(outside);
  fs::path source = Folder().parent_path() / "source.bin";
  std::ofstream(source, std::ios::binary) << "picture bytes";

  const char* refused[] = {"../escaped.png", "sub/escaped.png", "sub\\escaped.png", "..", ".", "",
                           // The panel's own files, as the folder's system may reach them.
                           "panel.lock", "PANEL.LOCK", "panel.lock. ", "panel-state.txt",
                           "screen.png", "screen-stale", ".screen-frame.png", ".plain.png.part"};
  // The panel takes every one of these; the folder only the plain name.
  for (const char* name : refused) EXPECT_EQ(UpdateFile(source.string(), name), 1) << name;
  EXPECT_EQ(UpdateFile(source.string(), "plain.png"), 1);

  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(Folder() / "sub"));
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"plain.png"});
  Bytes stored = ReadFile(Folder() / "plain.png");
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "picture bytes");
  EXPECT_TRUE(ReadFile(Folder() / "panel.lock").empty());
  EXPECT_TRUE(StateHas("stored-files", std::to_string(std::size(refused) + 1))) << State();
  EXPECT_EQ(Drawn().width, kGlassWidth);
}

// A state file edited by hand names the file that each direction plays: only one in the folder.
TEST_F(SimFolder, StatePlaysOnlyFilesInTheFolder) {
  Bytes red = HalfRedPng(kGlassWidth, kGlassHeight);
  std::ofstream(Folder().parent_path() / "escaped.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(red.data()), static_cast<std::streamsize>(red.size()));
  std::ofstream(Folder() / "panel-state.txt")
      << "display-mode dynamic\nplays-upright ../escaped.png\nplays-sideways panel-state.txt\n";
  for (int direction : {0, 90}) {
    ASSERT_EQ(SetLcmDir(direction), 1);
    Picture screen = Drawn();
    EXPECT_TRUE(IsCard(screen)) << direction;
    EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), kRed), 0) << direction;
  }
  EXPECT_TRUE(StateHas("plays-upright", "M7-S0-O-R0.png")) << State();
  EXPECT_TRUE(StateHas("plays-sideways", "M7-S0-O-R1.png")) << State();
}

TEST_F(SimFolder, ScreenShowsThePictureTurnedByTheDirection) {
  ASSERT_EQ(SwitchMode_Dynamic(), 1);
  for (const Placement& p : kPlacements) {
    Bytes png = HalfRedPng(p.width, p.height);
    ASSERT_EQ(SetLcmDir(p.direction), 1);
    ASSERT_EQ(UploadImage_Dynamic(png.data(), static_cast<std::uint32_t>(png.size()), p.direction),
              1);
    Picture screen = Drawn();
    ASSERT_EQ(screen.width, kGlassWidth) << p.direction;
    ASSERT_EQ(screen.height, kGlassHeight) << p.direction;
    int wrong = 0;
    for (int y = 0; y < kGlassHeight; ++y)
      for (int x = 0; x < kGlassWidth; ++x)
        if (screen.At(x, y) != (p.red(x, y) ? kRed : kBlue)) ++wrong;
    EXPECT_EQ(wrong, 0) << "direction " << p.direction;
  }
  // Turning back shows the picture stored for that direction again.
  ASSERT_EQ(SetLcmDir(90), 1);
  EXPECT_EQ(Drawn().At(0, 0), kRed);
  EXPECT_EQ(Drawn().At(0, kGlassHeight - 1), kBlue);
}

TEST_F(SimFolder, PictureModeAndUnplayableFilesShowCards) {
  ASSERT_EQ(SwitchMode_Image(2), 1);
  Picture position2 = Drawn();
  ASSERT_EQ(SwitchMode_Image(5), 1);
  Picture position5 = Drawn();
  EXPECT_TRUE(IsCard(position2));
  EXPECT_TRUE(IsCard(position5));
  EXPECT_NE(position2, position5) << "the card names the position";

  ASSERT_EQ(SwitchMode_Dynamic(), 1);
  Picture nothingStored = Drawn();
  EXPECT_TRUE(IsCard(nothingStored));
  const Bytes text = {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
  ASSERT_EQ(UploadImage_Dynamic(text.data(), static_cast<std::uint32_t>(text.size()), 0), 1);
  Picture noPicture = Drawn();
  // A tiny file that declares a picture far larger than the glass is not decoded.
  const Bytes huge = PngDeclaring(10000, 10000);
  ASSERT_EQ(UploadImage_Dynamic(huge.data(), static_cast<std::uint32_t>(huge.size()), 0), 1);
  Picture tooLarge = Drawn();
  ASSERT_EQ(UploadVideo_Dynamic(text.data(), static_cast<std::uint32_t>(text.size()), 0), 1);
  Picture video = Drawn();
  for (const Picture* card : {&noPicture, &tooLarge, &video}) EXPECT_TRUE(IsCard(*card));
  EXPECT_NE(noPicture, video);
  EXPECT_NE(noPicture, tooLarge);
  EXPECT_NE(noPicture, nothingStored);
  EXPECT_NE(video, position5);
}

#ifndef _WIN32
// A one-frame MP4 that ffmpeg makes from these inputs; nothing without ffmpeg.
std::optional<Bytes> MakeVideo(const std::string& name, const std::string& inputs) {
  fs::path video = Folder().parent_path() / name;
  std::string make = "ffmpeg -nostdin -v error -y " + inputs + " -frames:v 1 -pix_fmt yuv420p '" +
                     video.string() + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0) return std::nullopt;
  return ReadFile(video);
}

// With ffmpeg on PATH the glass shows a video's first frame, turned like a picture.
TEST_F(SimFolder, ScreenShowsAVideosFirstFrame) {
  std::optional<Bytes> made = MakeVideo(
      "half-red.mp4",
      "-f lavfi -i color=red:s=160x240 -f lavfi -i color=blue:s=160x240 -filter_complex hstack");
  if (!made) GTEST_SKIP() << "no ffmpeg to make a video";
  Bytes mp4 = *made;
  ASSERT_EQ(SwitchMode_Dynamic(), 1);
  ASSERT_EQ(SetLcmDir(90), 1);
  ASSERT_EQ(UploadVideo_Dynamic(mp4.data(), static_cast<std::uint32_t>(mp4.size()), 90), 1);
  Picture screen = Drawn();
  // Compressed colours, softened near the seam: far from it, red stays red and blue blue.
  int wrong = 0;
  for (int y = 0; y < kGlassHeight; ++y) {
    if (std::abs(y - kGlassHeight / 2) < 8) continue;
    for (int x = 0; x < kGlassWidth; ++x) {
      Rgb c = screen.At(x, y);
      bool red = c.r > 200 && c.b<60, blue = c.b> 200 && c.r < 60;
      if (y < kGlassHeight / 2 ? !red : !blue) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);

  // Without ffmpeg, a card names the video.
  std::string path = std::getenv("PATH");
  setenv("PATH", "", 1);
  EXPECT_EQ(SetLcmDir(270), 1);
  Picture card = Drawn();
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(IsCard(card));
}

// A stored video is read only as an MP4: a playlist under an .mp4 name that names another file
// of the folder shows as a card, not as that file's frame.
TEST_F(SimFolder, ScreenReadsAVideoOnlyAsAnMp4) {
  std::optional<Bytes> made = MakeVideo("red.mp4", "-f lavfi -i color=red:s=240x320");
  if (!made) GTEST_SKIP() << "no ffmpeg to make a video";
  Bytes mp4 = *made;
  ASSERT_EQ(SwitchMode_Dynamic(), 1);
  ASSERT_EQ(UploadVideo_Dynamic(mp4.data(), static_cast<std::uint32_t>(mp4.size()), 0), 1);
  ASSERT_FALSE(IsCard(Drawn()));
  std::string playlist = "ffconcat version 1.0\nfile M7-S0-V-R0.mp4\n";
  ASSERT_EQ(SetLcmDir(90), 1);
  ASSERT_EQ(UploadVideo_Dynamic(reinterpret_cast<const std::uint8_t*>(playlist.data()),
                                static_cast<std::uint32_t>(playlist.size()), 90),
            1);
  EXPECT_TRUE(IsCard(Drawn()));
}
#endif

TEST_F(SimFolder, AStoreThatFailsFailsTheCallAScreenIsWrittenLater) {
  fs::path source = Folder().parent_path() / "source.bin";
  std::ofstream(source, std::ios::binary) << "picture bytes";

  // A folder in the file's place: the transfer's end fails, and works once the way is clear.
  fs::create_directory(Folder() / "blocked.png");
  EXPECT_EQ(UpdateFile(source.string(), "blocked.png"), 0);
  fs::remove(Folder() / "blocked.png");
  EXPECT_EQ(UpdateFile(source.string(), "blocked.png"), 1);
  Bytes stored = ReadFile(Folder() / "blocked.png");
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "picture bytes");

  // A screen that cannot be drawn (a viewer holds it) fails neither the command that changed it
  // nor the close that tried to draw it: it stays marked stale until a host stops again.
  fs::remove(Folder() / "screen.png");
  fs::create_directory(Folder() / "screen.png");
  EXPECT_EQ(SetLcmDir(90), 1);
  EXPECT_TRUE(StateHas("direction", "90")) << State();
  EXPECT_EQ(CloseDevice_K915(), 1);
  EXPECT_TRUE(MarkedStale());
  fs::remove(Folder() / "screen.png");
  ASSERT_EQ(InitDevice_K915(), 1);
  std::uint32_t words[5];
  EXPECT_EQ(GetDeviceInfo(&words[0], &words[1], &words[2], &words[3], &words[4]), 1);
  EXPECT_EQ(words[2], 90u);
  EXPECT_EQ(Drawn().width, kGlassWidth);
  EXPECT_TRUE(StoredNames() == std::vector<std::string>{"blocked.png"});
}

// A change only marks the screen stale; the host's closing its last handle on the panel draws
// it, and a screen that is not stale is left as it is.
TEST_F(SimFolder, AChangeMarksTheScreenAndTheLastCloseDrawsIt) {
  Picture before = Drawn();
  ASSERT_EQ(SwitchMode_Dynamic(), 1);
  Bytes png = HalfRedPng(kGlassWidth, kGlassHeight);
  ASSERT_EQ(UploadImage_Dynamic(png.data(), static_cast<std::uint32_t>(png.size()), 0), 1);
  EXPECT_TRUE(MarkedStale());
  EXPECT_EQ(Screen(), before);

  Picture after = Drawn();
  EXPECT_EQ(after.At(0, 0), kRed);
  EXPECT_EQ(after.At(kGlassWidth - 1, kGlassHeight - 1), kBlue);

  std::ofstream(Folder() / "screen.png") << "a screen kept";
  CloseDevice_K915();
  ASSERT_EQ(InitDevice_K915(), 1);
  Bytes kept = ReadFile(Folder() / "screen.png");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "a screen kept");
}

}  // namespace
