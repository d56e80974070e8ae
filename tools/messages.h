// How klavctl speaks, in one voice for every command: an error is one line on stderr led by
// "klavctl: "; results and notes go to stdout unless --quiet; with --verbose each step a
// command takes, and what the library answered, goes to stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class Verbosity { Quiet, Normal, Verbose };

void SetVerbosity(Verbosity verbosity);
bool Quiet();

// An error: "klavctl: SENTENCE" on stderr, whatever the verbosity.
void Error(const std::string& sentence);
// A result line on stdout, left out with --quiet.
void Say(const std::string& line);
// A hint beside a result: "note: SENTENCE" on stdout, left out with --quiet.
void Note(const std::string& sentence);
// A step of the command, on stderr with --verbose only.
void Step(const std::string& sentence);

// "a, b and c": the words, the last two joined by `last`.
std::string Listed(const std::vector<std::string>& words, const std::string& last);

// "1 byte", "2 bytes": a count and its noun, plural unless the count is 1.
std::string Counted(std::uintmax_t count, const std::string& noun);

}  // namespace tools
