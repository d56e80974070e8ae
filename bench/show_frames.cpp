// klavctl show's own loop on a panel that is a file: every frame the loop uploads is written to
// OUT (replaced through a temporary file, as other dashboard programs write their picture), so
// that bench/peers.sh can measure the whole program's CPU time a frame beside them.
//   klav_show_frames CONFIG FRAMES OUT   prints "frames N" at the end
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "show/panel_link.h"
#include "show/show_run.h"

namespace {

constexpr int kWidth = 240, kHeight = 320;
constexpr std::int32_t kPictureLimit = 512 * 1024;

class FilePanel : public show::PanelLink {
 public:
  explicit FilePanel(std::filesystem::path out) : out_(std::move(out)) {}

  bool Connect(int direction, show::PanelSize& size, std::string&) override {
    size = SizeFor(direction);
    return true;
  }
  bool Present(std::string&) override { return true; }
  bool ReadDirection(int& direction, show::PanelSize& size, std::string&) override {
    size = SizeFor(direction);
    return true;
  }
  bool Upload(const std::vector<std::uint8_t>& bytes, bool, std::string& why) override {
    std::filesystem::path temporary = out_;
    temporary += ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      if (!file) {
        why = "the frame cannot be written";
        return false;
      }
    }
    std::error_code error;
    std::filesystem::rename(temporary, out_, error);
    ++frames_;
    return !error;
  }
  void Close(show::OnExit) override {}

  long long frames() const { return frames_; }

 private:
  static show::PanelSize SizeFor(int direction) {
    const bool sideways = direction == 90 || direction == 270;
    show::PanelSize size;
    size.width = sideways ? kHeight : kWidth;
    size.height = sideways ? kWidth : kHeight;
    size.pictureLimit = kPictureLimit;
    return size;
  }

  std::filesystem::path out_;
  long long frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: klav_show_frames CONFIG FRAMES OUT\n");
    return 2;
  }
  show::ShowOptions options;
  options.configFile = argv[1];
  options.frames = std::atoll(argv[2]);
  FilePanel panel(argv[3]);
  const show::ShowEnd end = show::RunShow(options, panel);
  std::printf("frames %lld\n", panel.frames());
  return end == show::ShowEnd::Done ? 0 : 1;
}
