#include "sim/panel_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "media/program.h"
#include "panel/direction.h"
#include "panel/wire.h"
#include "sim/folder_names.h"
#include "sim/screen.h"

namespace sim {
namespace {

namespace fs = std::filesystem;
using panel::IsSideways;
using panel::kPictureNames;
using panel::kVideoNames;

constexpr char kStateFile[] = "panel-state.txt";
constexpr char kLockFile[] = "panel.lock";
constexpr char kVideoFrameFile[] = ".screen-frame.png";
constexpr char kTemporarySuffix[] = ".part";
constexpr const char* kPlaysKeys[2] = {"plays-upright", "plays-sideways"};

// Lower case, without the trailing dots and spaces that Windows drops from a file name: the
// file that the name reaches there.
std::string FileNameAsReached(const std::string& name) {
  std::string reached = name.substr(0, name.find_last_not_of(". ") + 1);
  for (char& c : reached)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return reached;
}

// The panel's own files and its temporary ones: a device file of such a name would replace them.
bool IsReservedName(const std::string& name) {
  std::string reached = FileNameAsReached(name);
  for (const char* own : {kStateFile, kLockFile, kScreenFile, kVideoFrameFile, kUnpluggedFile})
    if (reached == own) return true;
  return reached.starts_with('.') && reached.ends_with(kTemporarySuffix);
}

// A device file name comes from the host, and so does the state file: a name lands in the folder
// only as a plain file name that is none of the panel's own.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || IsReservedName(name)) return false;
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::size_t SlotOf(int direction) {
  return IsSideways(direction) ? 1 : 0;
}

bool IsVideoName(const std::string& name) {
  return name == kVideoNames.upright || name == kVideoNames.sideways;
}

std::optional<std::vector<std::uint8_t>> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// ffmpeg, when the system has it, draws a video's first frame into a picture file. The video's
// bytes come from a host: ffmpeg reads them only as an MP4 and opens no file but the two named,
// and a video it has not drawn in this time gets the card instead.
constexpr std::chrono::seconds kFirstFrameTime{10};

std::optional<std::vector<std::uint8_t>> FirstFrame(const fs::path& video, const fs::path& frame) {
  auto ffmpeg = media::FindProgram("ffmpeg");
  if (!ffmpeg) return std::nullopt;
  media::ProgramRun run;
  run.arguments = {"-nostdin",
                   "-v",
                   "error",
                   "-y",
                   "-protocol_whitelist",
                   "file",
                   "-f",
                   "mp4",
                   "-i",
                   media::FileUrl(video),
                   "-frames:v",
                   "1",
                   "-f",
                   "image2",
                   "-c:v",
                   "png",
                   media::FileUrl(frame)};
  run.timeLimit = kFirstFrameTime;
  bool drawn = media::RunProgram(*ffmpeg, run) == media::ProgramEnd::Succeeded;
  auto bytes = drawn ? ReadWhole(frame) : std::nullopt;
  std::error_code ignored;
  fs::remove(frame, ignored);
  return bytes;
}

}  // namespace

std::unique_ptr<PanelFolder> PanelFolder::Open(const fs::path& folder, PanelDevice& panel,
                                               std::string& reason) {
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    reason = "is a file, not a folder";
    return nullptr;
  }
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder, error)) {
    reason = "cannot be made: " + error.message();
    return nullptr;
  }
  std::unique_ptr<PanelFolder> store(new PanelFolder(folder));
  std::string why;
  if (!store->lock_.Open(folder / kLockFile, why)) {
    reason = "cannot be written: " + why;
    return nullptr;
  }
  if (!store->Load(panel)) {
    reason = "holds a state that cannot be read";
    return nullptr;
  }
  // A folder that takes no file fails here, not later. A state and a screen already there stay
  // as they are: loading the library changes nothing.
  bool writable =
      fs::exists(folder / kStateFile, error) ? store->ProveWritable() : store->SaveState(panel);
  store->screenStale_ = !fs::exists(folder / kScreenFile, error);
  store->End(panel, false);
  if (!writable) {
    reason = "cannot be written: " + store->writeError_;
    return nullptr;
  }
  return store;
}

bool PanelFolder::Begin(PanelDevice& panel) {
  std::error_code error;
  if (fs::exists(folder_ / kUnpluggedFile, error)) return false;
  return Load(panel);
}

bool PanelFolder::Load(PanelDevice& panel) {
  if (!lock_.Lock()) return false;
  if (LoadState(panel)) return true;
  lock_.Unlock();
  return false;
}

bool PanelFolder::End(const PanelDevice& panel, bool changed) {
  bool kept = true;
  if (changed) {
    kept = SaveState(panel);
    screenStale_ = true;
  }
  // The screen only shows the state: one that cannot be written (a viewer may hold it open) does
  // not undo a command that took effect, and is written again at the next command.
  if (kept && screenStale_) screenStale_ = !WriteScreen(panel);
  lock_.Unlock();
  return kept;
}

bool PanelFolder::StoreFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (!IsPlainFileName(name)) return true;
  if (!WriteWhole(name, bytes)) return false;
  for (const panel::DeviceFileNames& files : {kPictureNames, kVideoNames}) {
    if (name == files.upright) plays_[SlotOf(0)] = name;
    if (name == files.sideways) plays_[SlotOf(90)] = name;
  }
  return true;
}

bool PanelFolder::LoadState(PanelDevice& panel) {
  // The folder's state is the panel's: a folder without one holds a panel fresh from the box.
  panel.direction = 0;
  panel.syncMode = 0;
  panel.displayMode = DisplayMode::Image;
  panel.imagePosition = 0;
  panel.storedFiles = 0;
  panel.brokenTransfers = 0;
  plays_ = {std::string(kPictureNames.upright), std::string(kPictureNames.sideways)};

  fs::path path = folder_ / kStateFile;
  std::error_code error;
  if (!fs::exists(path, error)) return !error;
  std::ifstream in(path);
  if (!in) return false;
  std::string key, value;
  while (in >> key >> value) {
    auto number = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (key == "direction") panel.direction = number;
    if (key == "sync-mode") panel.syncMode = number;
    if (key == "display-mode")
      panel.displayMode = value == "dynamic" ? DisplayMode::Dynamic : DisplayMode::Image;
    if (key == "image-position") panel.imagePosition = number;
    if (key == "stored-files") panel.storedFiles = number;
    if (key == "broken-transfers") panel.brokenTransfers = number;
    for (std::size_t slot = 0; slot < 2; ++slot)
      if (key == kPlaysKeys[slot] && IsPlainFileName(value)) plays_[slot] = value;
  }
  return !in.bad();
}

bool PanelFolder::SaveState(const PanelDevice& panel) {
  std::ostringstream out;
  out << "direction " << panel.direction << "\n"
      << "sync-mode " << panel.syncMode << "\n"
      << "display-mode " << (panel.displayMode == DisplayMode::Dynamic ? "dynamic" : "image")
      << "\n"
      << "image-position " << panel.imagePosition << "\n"
      << "stored-files " << panel.storedFiles << "\n"
      << "broken-transfers " << panel.brokenTransfers << "\n";
  for (std::size_t slot = 0; slot < 2; ++slot)
    out << kPlaysKeys[slot] << " " << plays_[slot] << "\n";
  std::string text = out.str();
  return WriteWhole(kStateFile, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool PanelFolder::WriteScreen(const PanelDevice& panel) {
  Glass glass;
  if (panel.displayMode == DisplayMode::Image) {
    glass.ShowCard("picture mode\n\nbuilt-in picture\nat position " +
                   std::to_string(panel.imagePosition));
  } else {
    const std::string& name = plays_[SlotOf(static_cast<int>(panel.direction))];
    fs::path path = folder_ / name;
    std::error_code error;
    if (!fs::exists(path, error)) {
      glass.ShowCard("dynamic mode\n\nnothing stored\nfor " + std::to_string(panel.direction) +
                     " degrees");
    } else if (IsVideoName(name)) {
      auto frame = FirstFrame(path, folder_ / kVideoFrameFile);
      if (!frame || glass.ShowPicture(*frame, panel.direction) != Glass::Shown::Picture)
        glass.ShowCard("video\n\n" + name);
    } else {
      auto bytes = ReadWhole(path);
      auto shown = bytes ? glass.ShowPicture(*bytes, panel.direction) : Glass::Shown::NoPicture;
      if (shown == Glass::Shown::NoPicture) glass.ShowCard(name + "\n\nis no picture");
      if (shown == Glass::Shown::TooLarge) glass.ShowCard(name + "\n\nis too large");
    }
  }
  std::vector<std::uint8_t> png = glass.Png();
  return !png.empty() && WriteWhole(kScreenFile, png);
}

fs::path PanelFolder::TemporaryFor(const std::string& name) const {
  return folder_ / ("." + name + kTemporarySuffix);
}

bool PanelFolder::WriteTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  fs::path temporary = TemporaryFor(name);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) {
    writeError_ = std::strerror(errno);
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out) return true;
  writeError_ = "the write ends early";
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

bool PanelFolder::ProveWritable() {
  if (!WriteTemporary(kStateFile, {})) return false;
  std::error_code ignored;
  fs::remove(TemporaryFor(kStateFile), ignored);
  return true;
}

bool PanelFolder::WriteWhole(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (!WriteTemporary(name, bytes)) return false;
  fs::path temporary = TemporaryFor(name);
  if (os::RenameReplacing(temporary, folder_ / name)) return true;
  writeError_ = "cannot replace " + name;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

}  // namespace sim
