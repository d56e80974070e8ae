/*
 * Cuts text into views and turns single words into numbers without copying any text. The pieces
 * point into the caller's buffer, which must outlive them. Number parsing goes through one
 * template that takes a word whole or not at all.
 */
#include "show/values/text_scan.h"

#include <charconv>
#include <cmath>

namespace show {

namespace {

constexpr std::string_view kBlanks = " \t\n\r";
constexpr std::string_view kSpaces = " \t";

template <typename Number, typename... Base>
std::optional<Number> ParseWhole(std::string_view word, Base... base) {
  Number number{};
  const char* end = word.data() + word.size();
  auto [stop, error] = std::from_chars(word.data(), end, number, base...);
  // from_chars stops at the first character that does not fit and still reports success, so "12kB"
  // is refused only because `stop` falls short of `end`.
  if (word.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return number;
}

}  // namespace

std::vector<std::string_view> Lines(std::string_view text, bool keep_last) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      if (keep_last) lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = line.find_first_not_of(kSpaces);
  while (start != std::string_view::npos) {
    const std::size_t end = line.find_first_of(kSpaces, start);
    // For a word that ends the line `end` is npos: substr clips the overlong count, and the next
    // search from npos finds nothing, which ends the loop.
    words.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(kSpaces, end);
  }
  return words;
}

std::string_view Trim(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view word) {
  return ParseWhole<std::uint64_t>(word);
}

std::optional<std::uint64_t> ParseHex(std::string_view word) {
  constexpr int kHexBase = 16;
  return ParseWhole<std::uint64_t>(word, kHexBase);
}

std::optional<std::int64_t> ParseSigned(std::string_view word) {
  return ParseWhole<std::int64_t>(word);
}

std::optional<double> ParseDouble(std::string_view word) {
  const std::optional<double> number = ParseWhole<double>(word);
  // from_chars also reads "inf" and "nan", which are no usable figures.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

}  // namespace show
