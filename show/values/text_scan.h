// Locale-free scanning of the system's text tables: words, lines and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace show {

// The complete lines of `text`: a last line without its newline is cut off by a bounded read,
// so it is left out unless `keep_last` says the text was whole.
std::vector<std::string_view> Lines(std::string_view text, bool keep_last = true);

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view line);

// `text` without spaces, tabs and newlines at either end.
std::string_view Trim(std::string_view text);

// The whole of `word` as a number; nothing for anything else (a sign, a suffix, an overflow).
std::optional<std::uint64_t> ParseUnsigned(std::string_view word);
std::optional<std::int64_t> ParseSigned(std::string_view word);
// Hexadecimal digits without "0x".
std::optional<std::uint64_t> ParseHex(std::string_view word);
std::optional<double> ParseDouble(std::string_view word);

}  // namespace show
