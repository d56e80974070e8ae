// The studio command: its options on the command line; the studio itself is in studio/.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "tools/session.h"

namespace tools {

class StudioCommand {
 public:
  static std::unique_ptr<StudioCommand> Add(CLI::App& app);
  bool Parsed() const { return command_->parsed(); }
  // Ends before the library is loaded when another studio edits the configuration.
  std::optional<int> RunBeforeLibrary();
  int Run(const Session& session);

 private:
  CLI::App* command_ = nullptr;
  std::string config_;
  int port_ = 0;
  bool noBrowser_ = false;
};

}  // namespace tools
