// klavctl's command line in words: checks of option values whose refusals say what is wanted,
// and the sentence of any error the parser raises, with the nearest names for a mistyped
// command or option.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// A whole number from `low`, up to `high` when given: "--frames takes a whole number from 1 up".
CLI::Validator WholeNumber(const std::string& name, long long low,
                           std::optional<long long> high = std::nullopt);
// One of the words listed: "90.0 is not one of 0, 90, 180, 270".
CLI::Validator OneOf(const std::vector<std::string>& words);

// The directions the panel turns to, as klavctl's arguments spell them.
inline const std::vector<std::string> kDirectionWords = {"0", "90", "180", "270"};

// "there is no command 'uplod'; did you mean 'upload'?"
std::string UnknownCommandSentence(const CLI::App& app, const std::string& word);

// The sentence of a parse error that `app` raised, for a person.
std::string UsageSentence(const CLI::App& app, const CLI::ParseError& error);

}  // namespace tools
