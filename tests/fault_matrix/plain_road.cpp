// The plain road: open, device information, every display command, a video from a file, close.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "klav.h"
#include "sim/panel.h"
#include "tests/fault_matrix/road.h"

namespace matrix {
namespace {

constexpr std::size_t kVideoSize = 3000;
constexpr int kDirection = 270;
constexpr int kSyncMode = 2;
constexpr int kImagePosition = 3;
constexpr std::uint8_t kDynamicModeNumber = 7;
constexpr char kMessage[] = "hello panel";

// The low eight bits of i * 13 + 1: 1, 14, 27 and so on, with 248 at index 19 and then 5, since
// 261 wraps.
std::vector<std::uint8_t> Video() {
  std::vector<std::uint8_t> bytes(kVideoSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return bytes;
}

// The video lies in a file of its own for the path upload; removed with the road.
std::string WriteVideoFile(const std::vector<std::uint8_t>& bytes) {
  std::string path = (std::filesystem::temp_directory_path() / "klav_fault_matrix.mp4").string();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before its path is handed out.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

class PlainRoad : public Road {
 public:
  // Faulted runs leave their process through _exit, which runs no destructors, so a child does not
  // remove the file that the parent's later runs still need.
  ~PlainRoad() override { std::remove(path_.c_str()); }
  std::string_view Name() const override { return "plain road"; }

  void Attach() override { attached_ = sim::AttachPanel(); }

  // Here success is exactly 1, not just any nonzero answer. As nothing returns early, each command
  // is also tried after an earlier one has failed.
  void Drive(Run& run) override {
    sim::PanelDevice& panel = *attached_.panel;
    int opened = InitDevice_K915();
    run.Judge("InitDevice_K915", opened, opened == 1, OpenOn(attached_.index));

    std::uint32_t words[5] = {};
    int info = GetDeviceInfo(&words[0], &words[1], &words[2], &words[3], &words[4]);
    run.Judge("GetDeviceInfo", info, info == 1,
              words[0] == panel.infoWord && words[1] == panel.word1 &&
                  words[2] == panel.direction && words[3] == panel.word3 &&
                  words[4] == panel.syncMode);

    int dynamic = SwitchMode_Dynamic();
    run.Judge("SwitchMode_Dynamic", dynamic, dynamic == 1,
              panel.displayMode == sim::DisplayMode::Dynamic);

    int sync = SetSyncMode(kSyncMode);
    run.Judge("SetSyncMode", sync, sync == 1, panel.syncMode == kSyncMode);

    int direction = SetLcmDir(kDirection);
    run.Judge("SetLcmDir", direction, direction == 1, panel.direction == kDirection);

    // The terminator is not sent, so 11 bytes go out. What the panel received may be longer; only
    // those first 11 are compared.
    const std::size_t length = std::strlen(kMessage);
    panel.lastHostMessage.clear();
    int message = SendHostMsg(reinterpret_cast<const std::uint8_t*>(kMessage),
                              static_cast<std::uint32_t>(length));
    run.Judge("SendHostMsg", message, message == 1,
              panel.lastHostMessage.size() >= length &&
                  std::memcmp(panel.lastHostMessage.data(), kMessage, length) == 0);

    // Outputs other than zero must be the panel's own answer, whatever the result says.
    std::uint8_t first = 0xEE, second = 0xEE, third = 0xEE, area[16] = {};
    // The three outputs start nonzero so that leaving them untouched counts as an answer. If the
    // call returns 0 and they still hold 0xEE, zero is false, the result is judged as a success,
    // and the check fails because first must be 0 or 1.
    int shown = GetDisplayMode(kDynamicModeNumber, &first, &second, &third, area);
    bool zero = first == 0 && second == 0 && third == 0;
    // The panel's detail bytes are split: the first goes to third, the next sixteen to area.
    bool answered = first == (panel.displayMode == sim::DisplayMode::Dynamic ? 1 : 0) &&
                    second == panel.imagePosition && third == panel.displayModeDetail[0] &&
                    std::memcmp(area, panel.displayModeDetail.data() + 1, sizeof area) == 0;
    run.Judge("GetDisplayMode", shown, shown == 1 || !zero, answered);

    panel.storage.clear();
    int upload = UploadVideo_Dynamic_byString(path_, kDirection);
    // The direction goes in with the upload itself, so the expected name keeps R1 even when
    // SetLcmDir failed before it.
    auto stored = panel.storage.find("M7-S0-V-R1.mp4");
    run.Judge("UploadVideo_Dynamic_byString", upload, upload == 1,
              stored != panel.storage.end() && stored->second == video_);

    int image = SwitchMode_Image(kImagePosition);
    run.Judge("SwitchMode_Image", image, image == 1,
              panel.displayMode == sim::DisplayMode::Image &&
                  panel.imagePosition == static_cast<unsigned>(kImagePosition));

    // Taken just before the close, so that closing calls made earlier in the road do not count for
    // it.
    std::size_t from = sim::Log().size();
    int closed = CloseDevice_K915();
    run.Judge("CloseDevice_K915", closed, closed == 1,
              ClosedSince(from) && !OpenOn(attached_.index));
  }

 private:
  const std::vector<std::uint8_t> video_ = Video();
  // Members are initialised in the order they are declared, so video_ must stay above path_, whose
  // initialiser writes those bytes to the file.
  const std::string path_ = WriteVideoFile(video_);
  sim::AttachedPanel attached_{};
};

}  // namespace

// The file is written as soon as the road is made, before any Attach, and stays until the road is
// destroyed.
std::unique_ptr<Road> MakePlainRoad() {
  return std::make_unique<PlainRoad>();
}

}  // namespace matrix
