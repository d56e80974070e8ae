// The show command: its options on the command line, and the panel it drives through the
// library's exports.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>

#include "show/show_run.h"
#include "tools/session.h"

namespace tools {

class ShowCommand {
 public:
  // Adds `show` and its options to klavctl's command line.
  static std::unique_ptr<ShowCommand> Add(CLI::App& app);
  bool Parsed() const { return command_->parsed(); }
  // The exit status when the command ends before the library is loaded: --example and
  // --preview need no panel and no library, and a wrong configuration ends it at once.
  std::optional<int> RunBeforeLibrary();
  int Run(const Session& session);
  // The panel as show drives it, through the session's exports.
  static std::unique_ptr<show::PanelLink> PanelOf(const Session& session);
  static int ExitOf(show::ShowEnd end);

 private:
  CLI::App* command_ = nullptr;
  std::string config_;
  std::string preview_;
  int direction_ = -1;
  bool once_ = false;
  long long frames_ = 0;
  bool values_ = false;
  bool example_ = false;
  bool printDefault_ = false;
  int page_ = 1;
  show::ShowOptions Options() const;
};

}  // namespace tools
