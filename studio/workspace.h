// The configuration the studio edits, shared by the server's threads and the loop: its file and
// text, the configuration the loop runs, and the last frame with its values. The loop hands
// over each frame and takes a saved configuration at the start of its next frame; the server
// only copies under the lock, so that no request holds the loop up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "show/config.h"
#include "show/font.h"
#include "show/show_run.h"
#include "studio/edit_lock.h"

namespace studio {

// What a request gets back: a status and a JSON body.
struct Reply {
  int status = 200;
  std::string json;
};

class Workspace {
 public:
  // `file` empty: the built-in dashboard, saved under a name the first save gives; `folder` is
  // where that name is taken.
  Workspace(std::filesystem::path file, std::filesystem::path folder, std::string text,
            std::string problem, show::Config running, std::unique_ptr<EditLock> lock);

  // The loop's side.
  void TakeFrame(const show::FrameShown& frame);
  std::optional<show::Config> TakeReplacement();

  // The server's side. The state: the file, the text as saved, the frame's number and size,
  // whether the panel takes part, the direction and each widget's box on the glass; given a
  // frame's number, once a later frame was drawn or `wait` has passed.
  Reply State(std::optional<std::uint64_t> after = std::nullopt,
              std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // The last frame as a PNG; empty before the first.
  std::vector<std::uint8_t> FramePng();
  Reply ValuesList();
  // Reads `text`; when it reads well, writes it over the file (or under `name`, the first time)
  // and the loop runs it. An error names its line and column and changes nothing. A file that
  // another program changed since the studio read it is not written over: the answer carries
  // its text, and the next save writes.
  Reply Save(const std::string& text, const std::string& name);
  // Checks a picture as upload does and keeps it in the folder's pictures/ under `name`.
  Reply KeepPicture(const std::string& name, const std::vector<std::uint8_t>& bytes);

 private:
  std::mutex mutex_;
  std::condition_variable drawn_;
  std::filesystem::path file_;
  std::filesystem::path folder_;
  std::string text_;
  // The file's text as the studio last read or wrote it, or nothing when there was no file:
  // a save over a file another program changed since is refused, so that nothing is lost.
  std::optional<std::string> diskText_;
  // The sentence of the file's error when the studio began with it; cleared by a good save.
  std::string problem_;
  show::Config running_;
  std::optional<show::Config> replacement_;
  std::unique_ptr<EditLock> lock_;
  media::Picture frame_;
  std::uint64_t frameNumber_ = 0;
  show::Values values_;
  std::size_t pageIndex_ = 0;
  bool onPanel_ = false;
  show::Font font_;
};

// The text of a configuration file, within the bound of a configuration; false when it cannot
// be read or is larger.
bool ReadConfigText(const std::filesystem::path& file, std::string& text);

// Where a sentence of show's configuration reader places its error: the line and the column
// after the file's name; zeros when it names none.
void ErrorPlace(const std::string& sentence, const std::string& name, int& line, int& column);

}  // namespace studio
