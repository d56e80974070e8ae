// The folder where the simulated panel keeps its state, the files it stores and screen.png, the
// picture of its glass, drawn when asked for rather than at every change. Every process that names
// the folder sees one panel: each command runs under the folder's lock, starting from the state on
// disk, and every file is written whole (a temporary file, then a rename), so processes at work on
// one folder take turns and lose nothing.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/folder_os.h"
#include "sim/panel.h"

namespace sim {

struct FolderState;

class PanelFolder final : public PanelStore {
 public:
  // When screen.png follows the panel: drawn when a host stops or a load finds it stale, or
  // after every change as well, for a person watching it.
  enum class Screen { OnDemand, Live };

  // Makes the folder when missing, brings the panel to the state it holds, proves that it can
  // be written and draws a stale screen. Nothing, and the reason in a sentence, when the folder
  // cannot serve.
  static std::unique_ptr<PanelFolder> Open(const std::filesystem::path& folder, PanelDevice& panel,
                                           Screen screen, std::string& reason);

  bool Begin(PanelDevice& panel) override;
  bool StoreFile(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  bool End(const PanelDevice& panel, bool changed) override;
  void HostStopped() override;

  // Draws a stale screen from the state on disk, under the folder's lock. Without
  // `mayRunPrograms` a video's first frame is not drawn, and its screen stays stale. False when
  // the screen stays stale.
  bool DrawStaleScreen(bool mayRunPrograms);

 private:
  PanelFolder(std::filesystem::path folder, Screen screen)
      : folder_(std::move(folder)), screen_(screen) {}

  // Begin's work for a panel that is plugged in: the folder locked and its state loaded.
  bool Load(PanelDevice& panel);
  bool ReadState(FolderState& state);
  bool LoadState(PanelDevice& panel);
  FolderState StateOf(const PanelDevice& panel) const;
  bool SaveState(const FolderState& state);
  bool IsScreenStale() const;
  bool MarkScreenStale();
  // screen.png drawn for the state, then the mark removed: false when either failed.
  bool DrawScreen(const FolderState& state, bool mayRunPrograms);
  bool WriteScreen(const FolderState& state, bool mayRunPrograms);
  // Every file is written whole: to its temporary file in the folder, then renamed over the old.
  std::filesystem::path TemporaryFor(const std::string& name) const;
  bool WriteTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes);
  bool WriteWhole(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Writes a temporary file and removes it, leaving the folder as it was.
  bool ProveWritable();

  std::filesystem::path folder_;
  Screen screen_;
  os::FileLock lock_;
  // The file that each pair of directions plays (0 and 180, 90 and 270): the last one stored
  // under one of its two device file names.
  std::array<std::string, 2> plays_;
  // Why the last write, or the last read of the state, failed, for the sentence of Open.
  std::string writeError_;
  std::string stateError_;
};

}  // namespace sim
