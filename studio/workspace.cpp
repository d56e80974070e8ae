/*
 * Holds the one configuration being edited and passes it between a drawing loop and the threads
 * that answer requests. Frames come in through TakeFrame and go out as JSON or PNG; a text that
 * parses, from Save or from the file on disk, is put into replacement_, which the loop collects
 * with TakeReplacement. One mutex guards paths, texts, revision, frame and values, while PNG
 * encoding and the checks of pictures and clips run after it is released. Dropped files are
 * checked first and then stored beside the configuration, so they need one that already has a
 * file.
 */
#include "studio/workspace.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/program.h"
#include "common/stop_request.h"
#include "common/utf8_path.h"
#include "media/clip_prep.h"
#include "media/media_kind.h"
#include "media/picture_prep.h"
#include "media/png_writer.h"
#include "media/scratch_folder.h"
#include "panel/wire.h"
#include "show/config_file.h"
#include "show/config_schema.h"
#include "show/text_template.h"
#include "studio/confined_folder.h"
#include "studio/request_rules.h"

namespace studio {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Where a dropped picture is kept, inside the configuration's folder.
constexpr char kPictureFolder[] = "pictures/";
// A picture is checked by fitting it as the glass would show it whole.
constexpr int kCheckSide = 240;
// Bounds the search in FreeName: the plain name and the suffixes -2 to -100 are tried, 100 names
// in all.
constexpr int kMaxCopies = 100;

Reply Refusal(int status, const std::string& sentence) {
  return {status, json{{"error", {{"sentence", sentence}}}}.dump()};
}

// A number goes through JSON to get its shortest exact form: 21.5 gives "21.5", 3 gives "3.0", and
// one that is not finite gives "null". A value that is neither a number nor a text gives an empty
// string.
std::string ValueText(const show::Value& value) {
  if (const double* number = std::get_if<double>(&value.data)) {
    json shown = *number;
    return shown.dump();
  }
  if (const std::string* text = std::get_if<std::string>(&value.data)) return *text;
  return "";
}

// What a file the studio cannot read (or one larger than a configuration) holds for it: a text
// no file holds, so that it counts as changed, and that is never taken as the file's.
constexpr char kUnreadable[] = "\n(unreadable)";

// The file's text now, or nothing when there is no file.
std::optional<std::string> DiskText(const fs::path& file) {
  std::string text;
  std::error_code error;
  // A path whose status cannot be read also ends here, since exists() answers false on an error.
  if (file.empty() || !fs::exists(file, error)) return std::nullopt;
  if (!ReadConfigText(file, text)) return std::string(kUnreadable);
  return text;
}

// False both for no file and for the kUnreadable mark, so that the mark is never parsed, shown or
// sent to a page.
bool Readable(const std::optional<std::string>& disk) {
  return disk && *disk != kUnreadable;
}

// `name` inside `folder`, or with -2, -3, ... before its extension when a file has it already,
// so that a picture dropped twice keeps the first; empty when every try is taken.
std::string FreeName(const fs::path& folder, const std::string& name) {
  // Finds where the suffix goes: "pictures/cat.png" has its last dot at 12, after the slash at 8,
  // and becomes "pictures/cat-2.png". A dot that belongs to a folder does not count, and a name
  // without an extension gets the suffix at its end. KeepInFolder supplies the folder part that
  // the comparison with the slash relies on.
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < name.rfind('/')) dot = name.size();
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    std::string candidate =
        copy == 1 ? name : name.substr(0, dot) + "-" + std::to_string(copy) + name.substr(dot);
    std::error_code error;
    // The status of the link itself is asked for, so a link that points nowhere still counts as a
    // name taken.
    if (!fs::exists(fs::symlink_status(folder / common::PathFromUtf8(candidate), error)))
      return candidate;
  }
  return {};
}

// `bytes` kept as `name` in the folder's pictures/, under a free name; the answer says where.
Reply KeepInFolder(const fs::path& folder, const std::string& name,
                   const std::vector<std::uint8_t>& bytes, json answer) {
  std::string kept = FreeName(folder, kPictureFolder + name);
  if (kept.empty()) return Refusal(409, "pictures/ holds too many files named like " + name);
  std::string why;
  WriteEnd end = WriteInside(folder, kept, bytes, why);
  // A write that WriteInside refuses is answered as forbidden; one that was allowed but failed is
  // a 500.
  if (end != WriteEnd::Written) return Refusal(end == WriteEnd::Refused ? kForbidden : 500, why);
  answer["path"] = kept;
  return {200, answer.dump()};
}

// What the conversion found wrong with a clip, as a reply.
Reply ClipRefusal(const std::string& name, media::ClipEnd end, const std::string& error) {
  // 503 stands for something this machine lacks for the check, so the same clip may pass later;
  // the other ends are answered as 422.
  int status = end == media::ClipEnd::NoProbe || end == media::ClipEnd::NoScratch ? 503 : 422;
  return Refusal(status, name + " " + error);
}

std::string ChangedSentence(const fs::path& file) {
  return common::Utf8Of(file) +
         " was changed by another program since the studio read it; nothing was written";
}

}  // namespace

bool ReadConfigText(const fs::path& file, std::string& text) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(file, error);
  // The size is tested before anything is read, so a huge file never fills memory. A file of
  // exactly kMaxConfigBody bytes is still accepted.
  if (error || size > kMaxConfigBody) return false;
  // Binary mode keeps every byte, which matters because Save and CheckFile compare whole texts to
  // notice a change.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream whole;
  whole << in.rdbuf();
  text = whole.str();
  // Only the input stream is asked: an empty file sets the fail bit on `whole`, yet it is a good
  // read of an empty text.
  return !in.bad();
}

void ErrorPlace(const std::string& sentence, const std::string& name, int& line, int& column) {
  line = column = 0;
  if (sentence.compare(0, name.size() + 1, name + ":") != 0) return;
  std::size_t at = name.size() + 1;
  // Reads one run of digits and the colon that must follow, and leaves `at` behind the colon so
  // that the next call starts at the next number.
  auto number = [&](int& out) {
    std::size_t start = at;
    long long read = 0;
    // Nine digits at most keep the value within an int; a tenth would stand where the colon is
    // expected, and the place is then given up.
    while (at < sentence.size() && std::isdigit(static_cast<unsigned char>(sentence[at])) &&
           at - start < 9)
      read = read * 10 + (sentence[at++] - '0');
    out = at > start ? static_cast<int>(read) : 0;
    return at > start && at < sentence.size() && sentence[at++] == ':';
  };
  // Both numbers are read into locals first, so a line without a column leaves both results at 0.
  int l = 0, c = 0;
  if (number(l) && number(c)) {
    line = l;
    column = c;
  }
}

// diskText_ is read through the member file_, since the parameter has been moved from by then.
// This works because file_ is declared before diskText_, and members are initialised in the order
// of their declaration.
Workspace::Workspace(fs::path file, fs::path folder, std::string text, std::string problem,
                     show::Config running, std::unique_ptr<EditLock> lock)
    : file_(std::move(file)),
      folder_(std::move(folder)),
      text_(std::move(text)),
      diskText_(DiskText(file_)),
      problem_(std::move(problem)),
      running_(std::move(running)),
      lock_(std::move(lock)) {}

void Workspace::TakeFrame(const show::FrameShown& frame) {
  std::lock_guard<std::mutex> hold(mutex_);
  // A frame without a picture leaves the last picture in place but still raises the number, so
  // waiting requests learn of its values and page.
  if (frame.picture) frame_ = *frame.picture;
  ++frameNumber_;
  values_ = frame.values;
  pageIndex_ = frame.pageIndex;
  onPanel_ = frame.onPanel;
  drawn_.notify_all();
}

// Holds only the newest configuration: when two are accepted between two frames, the loop gets the
// second and never sees the first.
std::optional<show::Config> Workspace::TakeReplacement() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::optional<show::Config> next = std::move(replacement_);
  // A moved-from optional still counts as holding a value; without the reset the next call would
  // hand over an emptied configuration.
  replacement_.reset();
  return next;
}

Reply Workspace::State(std::optional<std::uint64_t> after, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> hold(mutex_);
  // The wait releases the mutex, so TakeFrame can get in. With `after` at 7 it ends as soon as the
  // number is 8 or more; when the time runs out first, the state goes out as it is, and its
  // "frame" tells the difference.
  if (after) drawn_.wait_for(hold, wait, [&] { return frameNumber_ > *after; });
  json widgets = json::array();
  // pageIndex_ belongs to the last frame, while running_ may have been replaced since by a
  // configuration with fewer pages. Until the loop draws again, the widget list is then empty.
  if (pageIndex_ < running_.pages.size()) {
    const show::Page& page = running_.pages[pageIndex_];
    for (std::size_t i = 0; i < page.widgets.size(); ++i) {
      const show::Widget& w = page.widgets[i];
      // A text widget without a box is as wide as its text and as high as its line.
      int x = w.x, y = w.y, width = w.width, height = w.height;
      // A line's box runs from one end to the other, as wide as the line at the least.
      if (w.type == show::WidgetType::Line) {
        // A line from (50, 10) to (20, 10) with width 4 gets the box 20, 10, 30, 4: it starts at
        // the smaller end, and its height of 0 is raised to the line's width.
        x = std::min(w.x, w.x2);
        y = std::min(w.y, w.y2);
        width = std::max(std::abs(w.x2 - w.x), w.width);
        height = std::max(std::abs(w.y2 - w.y), w.width);
      }
      if (w.type == show::WidgetType::Text) {
        show::Font::LineMetrics metrics = font_.Metrics(w.size);
        if (height == 0) height = metrics.ascent + metrics.descent;
        // Without a width, x is the anchor of the alignment, not the left edge: a text 80 wide at
        // x 120 starts at 80 when centred and at 40 when aligned right. The width is that of the
        // text filled in with the last frame's values, so it can change between frames.
        if (width == 0) {
          width = font_.Width(show::ExpandTemplate(w.text, values_), w.size);
          if (w.align == show::Align::Center) x -= width / 2;
          if (w.align == show::Align::Right) x -= width;
        }
      }
      // The box holds the computed place, while x, y, width and height repeat the configured
      // numbers, so an unset width still shows as 0.
      json widget = {{"index", i},       {"type", show::WidgetTable(static_cast<int>(w.type)).name},
                     {"line", w.line},   {"box", {x, y, width, height}},
                     {"x", w.x},         {"y", w.y},
                     {"width", w.width}, {"height", w.height}};
      if (w.type == show::WidgetType::Line) widget.update({{"x2", w.x2}, {"y2", w.y2}});
      widgets.push_back(std::move(widget));
    }
  }
  json state = {{"file", common::Utf8Of(file_)},
                {"text", text_},
                {"frame", frameNumber_},
                {"width", frame_.width},
                {"height", frame_.height},
                {"onPanel", onPanel_},
                {"direction", running_.direction},
                {"page", pageIndex_},
                {"widgets", widgets},
                {"revision", revision_}};
  // After a bad text from disk, "text" is that bad text while the widgets still come from
  // running_, the last configuration that parsed.
  if (!problem_.empty()) {
    int line = 0, column = 0;
    ErrorPlace(problem_, common::Utf8Of(file_), line, column);
    state["error"] = {{"line", line}, {"column", column}, {"sentence", problem_}};
  }
  return {200, state.dump()};
}

std::vector<std::uint8_t> Workspace::FramePng() {
  media::Picture frame;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    frame = frame_;
  }
  if (frame.width == 0) return {};
  return media::EncodePng(frame, media::PngMode::Fast);
}

Reply Workspace::ValuesList() {
  show::Values values;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    values = values_;
  }
  json list = json::array();
  for (const auto& [name, value] : values)
    list.push_back({{"name", name}, {"value", ValueText(value)}, {"unit", value.unit}});
  // A value may hold bytes that are not UTF-8, on which dump() throws by default; here they become
  // replacement characters.
  return {200, list.dump(-1, ' ', false, json::error_handler_t::replace)};
}

Reply Workspace::Save(const std::string& text, const std::string& name,
                      std::optional<std::uint64_t> revision) {
  // Held until the end, so that no other save and no CheckFile comes between comparing the file
  // and writing it.
  std::lock_guard<std::mutex> hold(mutex_);
  fs::path file = file_;
  // Set only on the first save, so below a null pointer means that the studio already had this
  // file. Being local, it is destroyed with every refusal and moves into lock_ only once the file
  // is written.
  std::unique_ptr<EditLock> lock;
  if (file.empty()) {
    if (name.empty()) return Refusal(409, "the configuration has no file yet: give it a name");
    if (!PlainFileName(name))
      return Refusal(kForbidden, "\"" + name + "\" is no file name in " + common::Utf8Of(folder_));
    file = folder_ / common::PathFromUtf8(name);
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(file, ignored)))
      return Refusal(409, common::Utf8Of(file) + " exists already: give another name");
    lock = EditLock::Take(file);
    if (!lock) return Refusal(409, BeingEditedSentence(file));
  }
  show::Config config;
  std::string error = show::ParseConfig(text, file, config);
  if (!error.empty()) {
    int line = 0, column = 0;
    ErrorPlace(error, common::Utf8Of(file), line, column);
    return {422, json{{"error", {{"line", line}, {"column", column}, {"sentence", error}}}}.dump(
                     -1, ' ', false, json::error_handler_t::replace)};
  }
  std::optional<std::string> disk = DiskText(file);
  // Two separate conflicts: the file differs from what the studio last saw, or the studio already
  // took in a change that the page has not seen. If CheckFile raised the revision from 3 to 4, a
  // save from 3 is refused although the file equals diskText_, and one from 4 goes on. Without a
  // revision only the first test counts.
  if (!lock && (disk != diskText_ || revision.value_or(revision_) < revision_)) {
    // A file that is gone or cannot be read is not offered; the next save writes.
    if (disk != diskText_ && Readable(disk))
      TakeDiskText(*disk);
    else if (disk != diskText_)
      diskText_ = disk;
    // Built after TakeDiskText, so that it carries the raised revision; with the old one the
    // page's next save would be refused again.
    json answer = {{"error", {{"sentence", ChangedSentence(file)}}}, {"revision", revision_}};
    if (Readable(disk)) answer["text"] = *disk;
    return {409, answer.dump(-1, ' ', false, json::error_handler_t::replace)};
  }
  std::string why;
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  WriteEnd end = WriteInside(file.parent_path(), common::Utf8Of(file.filename()), bytes, why);
  if (end != WriteEnd::Written) return Refusal(end == WriteEnd::Refused ? kForbidden : 500, why);
  if (lock) lock_ = std::move(lock);
  // The members change only after the write succeeded. Setting diskText_ to the new text keeps
  // CheckFile from taking the studio's own write for another program's, and so the revision stays.
  file_ = file;
  text_ = text;
  diskText_ = text;
  problem_.clear();
  // Copied before the move on the next line, which leaves config empty.
  running_ = config;
  replacement_ = std::move(config);
  return {200, json{{"file", common::Utf8Of(file_)}, {"revision", revision_}}.dump()};
}

std::string Workspace::TakeDiskText(const std::string& disk) {
  show::Config config;
  std::string error = show::ParseConfig(disk, file_, config);
  // Both texts and the revision change even when the text does not parse: the state can then show
  // the bad text with its error, and CheckFile does not take the same text again. running_ and a
  // replacement still waiting stay as they were.
  diskText_ = disk;
  text_ = disk;
  ++revision_;
  problem_ = error;
  if (!error.empty()) return error;
  running_ = config;
  replacement_ = std::move(config);
  return {};
}

std::string Workspace::CheckFile() {
  fs::path file;
  {
    // The lock is held just to copy the path, so that a slow disk does not keep the loop waiting
    // while the file is read.
    std::lock_guard<std::mutex> hold(mutex_);
    file = file_;
  }
  // A file that is gone or cannot be read is left to the next save, which says so.
  std::optional<std::string> disk = DiskText(file);
  if (!Readable(disk)) return {};
  std::lock_guard<std::mutex> hold(mutex_);
  // The path is compared too, because a first save may have named the file in the meantime.
  if (file != file_ || disk == diskText_) return {};
  // Read again under the lock, so that a save made meanwhile is not undone.
  disk = DiskText(file_);
  return Readable(disk) && disk != diskText_ ? TakeDiskText(*disk) : std::string();
}

std::optional<Reply> Workspace::DropFolder(const std::string& name, fs::path& folder,
                                           int& direction) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (file_.empty()) return Refusal(409, "save the configuration first: pictures go beside it");
    folder = file_.parent_path();
    direction = running_.direction;
  }
  if (!PlainFileName(name)) return Refusal(kForbidden, "\"" + name + "\" is no plain file name");
  return std::nullopt;
}

Reply Workspace::KeepPicture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  fs::path folder;
  int direction = 0;
  if (std::optional<Reply> refused = DropFolder(name, folder, direction)) return *refused;
  media::Picture checked;
  std::string error;
  if (!media::PreparePicture(bytes, {kCheckSide, kCheckSide, media::Fit::Contain, {}}, checked,
                             error))
    return Refusal(422, name + " " + error);
  // The answer carries the size the picture declares, not that of `checked`, which was fitted into
  // 240 by 240 and is thrown away. The bytes are stored as they came.
  long long width = 0, height = 0;
  media::DeclaredPictureSize(bytes, width, height);
  return KeepInFolder(folder, name, bytes, {{"width", width}, {"height", height}});
}

Reply Workspace::KeepClip(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  fs::path folder;
  int direction = 0;
  if (std::optional<Reply> refused = DropFolder(name, folder, direction)) return *refused;
  // A lock of its own, tried and not waited for: a second clip gets its answer at once, and
  // requests that need mutex_ go on. It is held until the function returns, storing included.
  std::unique_lock<std::mutex> checking(clipCheck_, std::try_to_lock);
  if (!checking.owns_lock())
    return Refusal(409, "another clip is being checked: drop " + name + " again once it is kept");
  // A still picture would be stored as a clip of one frame; an animated GIF is a clip.
  if (media::HasPictureSignature(bytes) && !media::IsAnimatedGif(bytes))
    return Refusal(422, name + " is a still picture, not a clip: drop it as a picture");
  std::optional<fs::path> ffmpeg = common::FindProgram("ffmpeg");
  if (!ffmpeg)
    return Refusal(503, name + " cannot be checked: clips need ffmpeg, which is not on PATH: " +
                            common::kFfmpegInstallHint);
  media::ScratchFolder scratch;
  if (!scratch.made())
    return ClipRefusal(name, media::ClipEnd::NoScratch, "cannot be checked: no temporary folder");
  // The copy has a fixed name, so the dropped name does not become part of the path given to the
  // converter.
  fs::path source = scratch.PrivateFile("source");
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The flush brings out a write that failed late, as on a full disk, and the end of the block
    // closes the file before the converter opens it.
    if (!out.flush()) return Refusal(500, name + " cannot be checked: the temporary copy failed");
  }
  // Converted as a clip page of the defaults plays it on the panel.
  const show::Page page;
  media::ClipRequest request;
  request.frame = {show::DefaultWidth(direction), show::DefaultHeight(direction), page.fit,
                   page.background};
  request.maxFps = page.fps;
  request.maxBytes = panel::kMaxVideoFile;
  // Lets a request to stop the program end a long conversion.
  request.stopRequested = [] { return common::StopRequests::Requested(); };
  media::PreparedClip clip;
  media::ClipEnd end = media::PrepareClip(*ffmpeg, common::Utf8Of(source), request, {}, clip);
  if (end != media::ClipEnd::Prepared) return ClipRefusal(name, end, clip.error);
  // The original bytes are kept; the converted clip served only as the check.
  return KeepInFolder(folder, name, bytes, json::object());
}

}  // namespace studio
