/*
 * Turns the panel's saved state into text and back. Reading takes the text two words at a time and
 * lays each accepted value over the state the caller passed in, so a key that is missing, unknown
 * or refused leaves that field as it was. Numbers must parse as a whole, and those with a limited
 * range are checked against it before they are stored.
 */
#include "sim/state_file.h"

#include <charconv>

#include "panel/wire.h"

namespace sim {
namespace {

// The order matches the slots of FolderState::plays: upright first, then sideways.
constexpr const char* kPlaysKeys[2] = {"plays-upright", "plays-sideways"};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next run of non-space characters, or an empty view at the end.
std::string_view NextWord(std::string_view& text) {
  std::size_t start = 0;
  while (start < text.size() && IsSpace(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !IsSpace(text[end])) ++end;
  std::string_view word = text.substr(start, end - start);
  // Shortens the caller's own view, so successive calls walk through the text.
  text.remove_prefix(end);
  return word;
}

// True only if the whole word is a decimal number that fits 32 bits: "90x", "-1" and "4294967296"
// are all refused.
bool ParseNumber(std::string_view word, std::uint32_t& number) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  return error == std::errc() && end == word.data() + word.size();
}

bool IsDirection(std::uint32_t angle) {
  return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

}  // namespace

// When a key comes twice, the later accepted value wins.
FolderState ParseStateFile(std::string_view text, FolderState state) {
  for (;;) {
    std::string_view key = NextWord(text);
    std::string_view value = NextWord(text);
    // An empty value means the text has run out; a last key without a value is dropped.
    if (value.empty()) return state;
    std::uint32_t number = 0;
    // The result must be tested beside the number itself, because a refused word can still leave
    // digits behind: "90x" sets number to 90.
    bool isNumber = ParseNumber(value, number);
    if (key == "direction" && isNumber && IsDirection(number)) state.direction = number;
    if (key == "sync-mode" && isNumber && number <= panel::kMaxSyncMode) state.syncMode = number;
    if (key == "display-mode")
      state.displayMode = value == "dynamic" ? DisplayMode::Dynamic : DisplayMode::Image;
    if (key == "image-position" && isNumber && number < panel::kImagePositions)
      state.imagePosition = number;
    if (key == "stored-files" && isNumber) state.storedFiles = number;
    if (key == "broken-transfers" && isNumber) state.brokenTransfers = number;
    for (std::size_t slot = 0; slot < 2; ++slot)
      if (key == kPlaysKeys[slot]) state.plays[slot] = std::string(value);
  }
}

std::string FormatStateFile(const FolderState& state) {
  std::string text;
  auto line = [&text](std::string_view key, std::string_view value) {
    text.append(key).append(" ").append(value).append("\n");
  };
  line("direction", std::to_string(state.direction));
  line("sync-mode", std::to_string(state.syncMode));
  line("display-mode", state.displayMode == DisplayMode::Dynamic ? "dynamic" : "image");
  line("image-position", std::to_string(state.imagePosition));
  line("stored-files", std::to_string(state.storedFiles));
  line("broken-transfers", std::to_string(state.brokenTransfers));
  for (std::size_t slot = 0; slot < 2; ++slot) line(kPlaysKeys[slot], state.plays[slot]);
  return text;
}

}  // namespace sim
