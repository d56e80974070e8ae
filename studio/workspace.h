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
  // another program changed since the studio read it, or since the file's text of `revision`
  // (the one the page's text was made from), is not written over: the answer carries its text
  // and revision, and a save from that revision writes.
  Reply Save(const std::string& text, const std::string& name,
             std::optional<std::uint64_t> revision = std::nullopt);
  // Checks a picture as upload does and keeps it in the folder's pictures/ under `name`.
  Reply KeepPicture(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Checks a clip as upload does, by converting it for the panel (one at a time: a second clip
  // meanwhile is refused), and keeps it in the folder's pictures/ under `name`. Neither the
  // loop nor the other requests wait for it.
  Reply KeepClip(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Reads the file again: a text another program wrote becomes the state's under a new
  // revision, and the loop runs it when it reads well; else the last good one goes on, and the
  // answer is the text's error.
  std::string CheckFile();

 private:
  std::mutex mutex_;
  std::condition_variable drawn_;
  std::filesystem::path file_;
  std::filesystem::path folder_;
  std::string text_;
  // The file's text as the studio last read or wrote it, or nothing when there was no file:
  // a save over a file another program changed since is refused, so that nothing is lost.
  std::optional<std::string> diskText_;
  // Counts the texts another program wrote into the file, as the studio noticed them.
  std::uint64_t revision_ = 0;
  // Held while a clip is checked.
  std::mutex clipCheck_;
  // The sentence of the file's error when the studio began with it; cleared by a good save.
  std::string problem_;
  show::Config running_;
  std::optional<show::Config> replacement_;
  std::unique_ptr<EditLock> lock_;

  // The folder a dropped file named `name` is kept in, with the direction in use; or why not.
  std::optional<Reply> DropFolder(const std::string& name, std::filesystem::path& folder,
                                  int& direction);
  // Takes the file's text `disk`, written by another program; under the lock. Its error, or
  // empty.
  std::string TakeDiskText(const std::string& disk);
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
