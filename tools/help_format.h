// klavctl's help: each option with the name of its value only, without the parser's defaults,
// checks or exclusions, and each command's usage led by "klavctl".
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace tools {

// The formatter klavctl's command line uses.
std::shared_ptr<CLI::Formatter> HelpFormatter();

// The help of `command` (klavctl itself or one of its commands), whatever command was parsed.
std::string HelpText(const CLI::App& command);

// What a usage error adds after its sentence: where the command's help is.
std::string SeeHelp(const CLI::App& command);

}  // namespace tools
