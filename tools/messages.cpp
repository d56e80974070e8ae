/*
 * Writes klavctl's lines according to one process-wide verbosity, which stays Normal until
 * SetVerbosity is called. Say is the single gate to stdout, so Note falls silent with it, while
 * Step borrows Error's lead and stream.
 */
#include "tools/messages.h"

#include <cstdio>

namespace tools {

namespace {

constexpr char kLead[] = "klavctl: ";

Verbosity verbosity = Verbosity::Normal;

}  // namespace

void SetVerbosity(Verbosity chosen) {
  verbosity = chosen;
}

bool Quiet() {
  return verbosity == Verbosity::Quiet;
}

void Error(const std::string& sentence) {
  std::fprintf(stderr, "%s%s\n", kLead, sentence.c_str());
  std::fflush(stderr);
}

void Say(const std::string& line) {
  if (verbosity != Verbosity::Quiet) std::printf("%s\n", line.c_str());
}

void Note(const std::string& sentence) {
  Say("note: " + sentence);
}

void Step(const std::string& sentence) {
  if (verbosity == Verbosity::Verbose) Error(sentence);
}

std::string Listed(const std::vector<std::string>& words, const std::string& last) {
  std::string text;
  // `last` is inserted as given, so it brings its own spaces: a, b, c with " and " give "a, b and
  // c".
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
  return text;
}

std::string Counted(std::uintmax_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace tools
