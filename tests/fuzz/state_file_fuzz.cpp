// The simulated folder's state file as anyone may have written it: any bytes up to the largest
// state file the folder reads. The reader keeps only values the panel could hold, and what it
// kept comes back unchanged from the file the folder writes.
#include <string_view>

#include "fuzz_input.h"
#include "sim/state_file.h"

namespace {

bool IsDirection(std::uint32_t angle) {
  return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

bool IsWord(std::string_view word) {
  return !word.empty() && word.find_first_of(" \t\n\r\v\f") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > sim::kMaxStateFile) return 0;
  sim::FolderState fresh;
  fresh.plays = {"M7-S0-O-R0.png", "M7-S0-O-R1.png"};
  sim::FolderState state =
      sim::ParseStateFile(std::string_view(reinterpret_cast<const char*>(data), size), fresh);
  fuzz::Require(IsDirection(state.direction), "a direction the panel cannot take");
  fuzz::Require(state.syncMode <= 99, "a sync mode past 99");
  fuzz::Require(state.imagePosition < 8, "an image position past the eighth");
  fuzz::Require(IsWord(state.plays[0]) && IsWord(state.plays[1]), "a played name that is no word");
  sim::FolderState again = sim::ParseStateFile(sim::FormatStateFile(state), sim::FolderState{});
  fuzz::Require(again == state, "the state written does not read back as itself");
  return 0;
}
