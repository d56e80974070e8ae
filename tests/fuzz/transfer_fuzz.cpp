// The file transfer: arbitrary contents, sizes, device file names, rotations and failing data
// reports, through the upload exports from memory and from a file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "klav.h"
#include "sim/panel.h"
#include "sim/sim.h"

namespace {

// Content bytes one data report carries; the count of reports an upload needs is worked out from
// it.
constexpr std::size_t kDataPerReport = 1023;

enum class Road { UpdateFile, ImageFromMemory, VideoFromPath, FileBuffer };

// The file the path exports read, in a folder of this process that goes when it ends.
class ScratchFolder {
 public:
  // The process ID in the name keeps fuzzers running side by side out of each other's file.
  ScratchFolder()
      : dir_(std::filesystem::temp_directory_path() / ("klav-fuzz-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string File() const { return (dir_ / "upload.bin").string(); }

 private:
  std::filesystem::path dir_;
};

// The folder is made on the first call and kept for later inputs; it is declared ahead of the path
// because the path is built from it.
const std::string& ScratchFile() {
  static const ScratchFolder folder;
  static const std::string path = folder.File();
  return path;
}

// Looks only at calls logged since the last ClearLog(), so the reports sent while opening must be
// cleared first.
bool NothingOnTheWire() {
  return sim::Calls(sim::Op::SetOutputReport).empty() && sim::Calls(sim::Op::WriteFile).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // The low two bits pick the road and bit 4 withholds the file: 0x12 is VideoFromPath with no
  // file to read.
  const std::uint8_t choice = in.U8();
  const auto road = static_cast<Road>(choice % 4);
  const bool fileMissing = choice & 0x10;
  const auto rotation = static_cast<int>(in.U32());
  // The length byte reaches 255, so names fall on both sides of the 32-byte limit; the name is
  // shorter where the input ends early.
  auto nameBytes = in.Take(in.U8());
  const std::string name(nameBytes.begin(), nameBytes.end());
  const unsigned failAt = in.U8();
  auto contentBytes = in.Rest();
  const std::vector<std::uint8_t> content(contentBytes.begin(), contentBytes.end());
  const auto contentSize = static_cast<std::uint32_t>(content.size());

  // The path is the same for every input, so a file left by the one before would defeat
  // fileMissing.
  std::filesystem::remove(ScratchFile());
  if (!fileMissing)
    std::ofstream(ScratchFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), contentSize);

  CloseDevice_K915();
  sim::Reset();
  sim::AttachedPanel attached = sim::AttachPanel();
  sim::PanelDevice& panel = *attached.panel;
  panel.failDataReportAt = failAt;
  fuzz::Require(InitDevice_K915() == 1, "the panel opens");
  sim::ClearLog();

  // Rounds up: 1023 bytes take one report, 1024 take two, and empty content takes none.
  const unsigned reports = (contentSize + kDataPerReport - 1) / kDataPerReport;
  // Reports count from 1 and 0 means no failure. With two reports, failAt 2 breaks the upload
  // while 3 is never reached; empty content gets through whatever failAt is.
  const bool reportsGetThrough = failAt == 0 || failAt > reports;
  // Any other rotation, 180 or 45 alike, is expected under the R0 name.
  const bool sideways = rotation == 90 || rotation == 270;
  std::string stored;
  int result = 0;
  bool readable = !fileMissing;
  switch (road) {
    case Road::UpdateFile:
      result = UpdateFile(ScratchFile(), name);
      stored = name;
      readable = readable && name.size() <= 32;
      break;
    case Road::ImageFromMemory:
      result = UploadImage_Dynamic(content.data(), contentSize, rotation);
      stored = sideways ? "M7-S0-O-R1.png" : "M7-S0-O-R0.png";
      // The bytes come from memory, so a missing file does not matter here.
      readable = true;
      break;
    case Road::VideoFromPath:
      result = UploadVideo_Dynamic_byString(ScratchFile(), rotation);
      stored = sideways ? "M7-S0-V-R1.mp4" : "M7-S0-V-R0.mp4";
      break;
    case Road::FileBuffer: {
      // A marker value, to show whether a failed read wrote to the size.
      std::uint32_t bufferSize = 0xA5A5A5A5;
      std::unique_ptr<std::uint8_t[]> buffer(GetFileBuffer(ScratchFile(), &bufferSize));
      fuzz::Require((buffer != nullptr) == !fileMissing, "a file that exists is read");
      if (buffer)
        fuzz::Require(
            bufferSize == contentSize && std::equal(content.begin(), content.end(), buffer.get()),
            "the buffer holds the file");
      else
        fuzz::Require(bufferSize == 0xA5A5A5A5, "the size is left alone without a buffer");
      fuzz::Require(NothingOnTheWire(), "reading a file sends nothing");
      break;
    }
  }

  if (road != Road::FileBuffer) {
    const bool uploaded = readable && reportsGetThrough;
    fuzz::Require(result == (uploaded ? 1 : 0), "1 exactly when the panel got the whole file");
    if (!readable) fuzz::Require(NothingOnTheWire(), "nothing sent for what cannot be sent");
    auto file = panel.storage.find(stored);
    // Checked both ways: a transfer cut short must leave no entry under the name.
    fuzz::Require((file != panel.storage.end()) == uploaded, "stored exactly when uploaded");
    if (uploaded) fuzz::Require(file->second == content, "the panel stored the file's bytes");
  }
  CloseDevice_K915();
  fuzz::Require(sim::OpenFiles().empty(), "nothing left open");
  return 0;
}
