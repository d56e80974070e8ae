#include "sim/panel_folder.h"

#include <chrono>
#include <exception>
#include <fstream>

#include "common/program.h"
#include "common/utf8_path.h"
#include "media/input_file.h"
#include "media/scratch_folder.h"
#include "panel/direction.h"
#include "panel/wire.h"
#include "sim/folder_names.h"
#include "sim/screen.h"
#include "sim/state_file.h"

namespace sim {
namespace {

namespace fs = std::filesystem;
using os::EntryKind;
using os::ReadEnd;
using panel::IsSideways;
using panel::kPictureNames;
using panel::kVideoNames;

constexpr char kStateFile[] = "panel-state.txt";
constexpr char kLockFile[] = "panel.lock";
// The name the video's first frame was once drawn under in the folder: still the panel's own,
// so that no device file takes it.
constexpr char kVideoFrameFile[] = ".screen-frame.png";
constexpr char kTemporarySuffix[] = ".part";
// A stored file is read for the screen only up to the panel's largest file of its kind; a
// video's first frame, a PNG that ffmpeg draws at the video's own size, up to 64 MiB.
constexpr std::size_t kMaxStoredFile = panel::kMaxPictureFile;
constexpr std::size_t kMaxVideoFile = panel::kMaxVideoFile;
constexpr std::size_t kMaxFrameFile = std::size_t{64} << 20;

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
  for (const char* own :
       {kStateFile, kLockFile, kScreenFile, kStaleScreenFile, kVideoFrameFile, kUnpluggedFile})
    if (reached == own) return true;
  return reached.starts_with('.') && reached.ends_with(kTemporarySuffix);
}

// A device file name comes from the host, and so does the state file: a name lands in the folder
// only as a plain file name that is none of the panel's own.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || IsReservedName(name)) return false;
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos && os::CanHoldName(name);
}

std::size_t SlotOf(int direction) {
  return IsSideways(direction) ? 1 : 0;
}

bool IsVideoName(const std::string& name) {
  return name == kVideoNames.upright || name == kVideoNames.sideways;
}

// ffmpeg, when the system has it, draws a video's first frame into a picture file. The video's
// bytes come from a host: ffmpeg reads them only as an MP4 and opens no file but the two named,
// and a video it has not drawn in this time gets the card instead.
constexpr std::chrono::seconds kFirstFrameTime{10};

// Another user who may write the folder could swap any name in it for a link between a check
// and ffmpeg's open: ffmpeg gets no name in the folder. The video, read here as the folder's own
// files are, is copied into a private folder (an MP4 whose index comes last cannot be read from a
// pipe), and the frame is drawn there.
std::optional<std::vector<std::uint8_t>> FirstFrame(const std::vector<std::uint8_t>& video) {
  auto ffmpeg = common::FindProgram("ffmpeg");
  if (!ffmpeg) return std::nullopt;
  media::ScratchFolder scratch;
  if (!scratch.made()) return std::nullopt;
  fs::path input = scratch.PrivateFile("video.mp4");
  fs::path frame = scratch.PrivateFile("frame.png");
  {
    std::ofstream copy(input, std::ios::binary);
    copy.write(reinterpret_cast<const char*>(video.data()),
               static_cast<std::streamsize>(video.size()));
    if (!copy) return std::nullopt;
  }
  common::ProgramRun run;
  run.arguments = {"-nostdin",
                   "-v",
                   "error",
                   "-y",
                   "-protocol_whitelist",
                   "file",
                   "-f",
                   "mp4",
                   "-i",
                   common::FileUrl(input),
                   "-frames:v",
                   "1",
                   "-f",
                   "image2",
                   "-c:v",
                   "png",
                   common::FileUrl(frame)};
  run.timeLimit = kFirstFrameTime;
  if (common::RunProgram(*ffmpeg, run) != common::ProgramEnd::Succeeded) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!media::ReadFileStart(common::Utf8Of(frame), kMaxFrameFile, bytes, why)) return std::nullopt;
  return bytes;
}

}  // namespace

std::unique_ptr<PanelFolder> PanelFolder::Open(const fs::path& folder, PanelDevice& panel,
                                               Screen screen, std::string& reason) try {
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
  std::unique_ptr<PanelFolder> store(new PanelFolder(folder, screen));
  std::string why;
  if (!store->lock_.Open(folder / kLockFile, why)) {
    reason = "cannot be written: " + why;
    return nullptr;
  }
  if (!store->Load(panel)) {
    reason = "holds a state that cannot be read: " + store->stateError_;
    return nullptr;
  }
  // A folder that takes no file fails here, not later. A state and a screen already there stay
  // as they are, unless the screen is stale: loading the library changes nothing else.
  bool writable = os::KindOf(folder / kStateFile) != EntryKind::Missing
                      ? store->ProveWritable()
                      : store->SaveState(store->StateOf(panel));
  if (writable && store->IsScreenStale()) store->DrawScreen(store->StateOf(panel), true);
  store->lock_.Unlock();
  if (!writable) {
    reason = "cannot be written: " + store->writeError_;
    return nullptr;
  }
  return store;
} catch (const std::exception& failure) {
  reason = std::string("cannot be used: ") + failure.what();
  return nullptr;
}

// The three run inside the library's exports: whatever fails in them (memory, the file system)
// fails the command that carried them, and never leaves the folder locked.
bool PanelFolder::Begin(PanelDevice& panel) {
  std::error_code error;
  if (fs::exists(folder_ / kUnpluggedFile, error)) return false;
  return Load(panel);
}

bool PanelFolder::Load(PanelDevice& panel) {
  if (!lock_.Lock()) return false;
  bool loaded = false;
  try {
    loaded = LoadState(panel);
  } catch (const std::exception&) {
    loaded = false;
  }
  if (!loaded) lock_.Unlock();
  return loaded;
}

// Drawing screen.png costs more than the command itself: a change only marks it stale, before
// the state is saved, so that no crash leaves a screen behind unmarked.
bool PanelFolder::End(const PanelDevice& panel, bool changed) {
  bool kept = true;
  try {
    if (changed) kept = MarkScreenStale() && SaveState(StateOf(panel));
    // The screen only shows the state: one that cannot be drawn (a viewer may hold it open)
    // does not undo a command that took effect, and stays marked until it is drawn.
    if (kept && screen_ == Screen::Live && (changed || IsScreenStale()))
      DrawScreen(StateOf(panel), true);
  } catch (const std::exception&) {
    kept = kept && !changed;
  }
  lock_.Unlock();
  return kept;
}

void PanelFolder::HostStopped() {
  DrawStaleScreen(true);
}

bool PanelFolder::DrawStaleScreen(bool mayRunPrograms) {
  if (!lock_.Lock()) return false;
  bool drawn = false;
  try {
    FolderState state;
    drawn = ReadState(state) && (!IsScreenStale() || DrawScreen(state, mayRunPrograms));
  } catch (const std::exception&) {
    drawn = false;
  }
  lock_.Unlock();
  return drawn;
}

bool PanelFolder::StoreFile(const std::string& name, const std::vector<std::uint8_t>& bytes) try {
  if (!IsPlainFileName(name)) return true;
  if (!WriteWhole(name, bytes)) return false;
  for (const panel::DeviceFileNames& files : {kPictureNames, kVideoNames}) {
    if (name == files.upright) plays_[SlotOf(0)] = name;
    if (name == files.sideways) plays_[SlotOf(90)] = name;
  }
  return true;
} catch (const std::exception&) {
  return false;
}

bool PanelFolder::ReadState(FolderState& state) {
  // The folder's state is the panel's: a folder without one holds a panel fresh from the box.
  state = FolderState{};
  state.plays = {std::string(kPictureNames.upright), std::string(kPictureNames.sideways)};
  os::FileRead read = os::ReadRegularFile(folder_ / kStateFile, kMaxStateFile);
  switch (read.end) {
    case ReadEnd::Read: {
      std::array<std::string, 2> plays = state.plays;
      std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
      state = ParseStateFile(text, state);
      for (std::size_t slot = 0; slot < 2; ++slot)
        if (!IsPlainFileName(state.plays[slot])) state.plays[slot] = plays[slot];
      break;
    }
    case ReadEnd::Missing:
      break;
    case ReadEnd::NotRegular:
      stateError_ = std::string(kStateFile) + " is no regular file";
      return false;
    case ReadEnd::TooLarge:
      stateError_ =
          std::string(kStateFile) + " holds more than " + std::to_string(kMaxStateFile) + " bytes";
      return false;
    case ReadEnd::Failed:
      stateError_ = std::string(kStateFile) + " cannot be read";
      return false;
  }
  return true;
}

bool PanelFolder::LoadState(PanelDevice& panel) {
  FolderState state;
  if (!ReadState(state)) return false;
  panel.direction = state.direction;
  panel.syncMode = state.syncMode;
  panel.displayMode = state.displayMode;
  panel.imagePosition = state.imagePosition;
  panel.storedFiles = state.storedFiles;
  panel.brokenTransfers = state.brokenTransfers;
  plays_ = std::move(state.plays);
  return true;
}

FolderState PanelFolder::StateOf(const PanelDevice& panel) const {
  return {panel.direction,
          panel.syncMode,
          panel.displayMode,
          panel.imagePosition,
          panel.storedFiles,
          panel.brokenTransfers,
          plays_};
}

bool PanelFolder::SaveState(const FolderState& state) {
  std::string text = FormatStateFile(state);
  return WriteWhole(kStateFile, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Anything under the mark's name counts as the mark; so does a screen that is no regular file.
bool PanelFolder::IsScreenStale() const {
  return os::KindOf(folder_ / kStaleScreenFile) != EntryKind::Missing ||
         os::KindOf(folder_ / kScreenFile) != EntryKind::Regular;
}

bool PanelFolder::MarkScreenStale() {
  return os::KindOf(folder_ / kStaleScreenFile) != EntryKind::Missing ||
         WriteWhole(kStaleScreenFile, {});
}

bool PanelFolder::DrawScreen(const FolderState& state, bool mayRunPrograms) {
  if (!WriteScreen(state, mayRunPrograms)) return false;
  std::error_code error;
  fs::remove(folder_ / kStaleScreenFile, error);
  return !error;
}

bool PanelFolder::WriteScreen(const FolderState& state, bool mayRunPrograms) {
  Glass glass;
  if (state.displayMode == DisplayMode::Image) {
    glass.ShowCard("picture mode\n\nbuilt-in picture\nat position " +
                   std::to_string(state.imagePosition));
  } else {
    const std::string& name = state.plays[SlotOf(static_cast<int>(state.direction))];
    fs::path path = folder_ / name;
    EntryKind kind = os::KindOf(path);
    if (kind == EntryKind::Missing) {
      glass.ShowCard("dynamic mode\n\nnothing stored\nfor " + std::to_string(state.direction) +
                     " degrees");
    } else if (kind == EntryKind::Other) {
      // A link, a directory, a FIFO or a device under a stored name is not the panel's file.
      glass.ShowCard(name + "\n\nis no regular file");
    } else if (IsVideoName(name)) {
      if (!mayRunPrograms) return false;
      os::FileRead read = os::ReadRegularFile(path, kMaxVideoFile);
      auto frame = read.end == ReadEnd::Read ? FirstFrame(read.bytes) : std::nullopt;
      if (!frame || glass.ShowPicture(*frame, state.direction) != Glass::Shown::Picture)
        glass.ShowCard("video\n\n" + name);
    } else {
      os::FileRead read = os::ReadRegularFile(path, kMaxStoredFile);
      auto shown = read.end == ReadEnd::Read       ? glass.ShowPicture(read.bytes, state.direction)
                   : read.end == ReadEnd::TooLarge ? Glass::Shown::TooLarge
                                                   : Glass::Shown::NoPicture;
      if (read.end == ReadEnd::NotRegular)
        glass.ShowCard(name + "\n\nis no regular file");
      else if (shown == Glass::Shown::NoPicture)
        glass.ShowCard(name + "\n\nis no picture");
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
  return os::WriteNewFile(TemporaryFor(name), bytes, writeError_);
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
