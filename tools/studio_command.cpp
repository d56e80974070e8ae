/*
 * Reads the options of the studio command and runs the studio on the same kind of panel link that
 * show uses. Add binds the options, RunBeforeLibrary stops early if the configuration may not be
 * edited now, and Run starts the studio.
 */
#include "tools/studio_command.h"

#include "common/utf8_path.h"
#include "studio/studio_run.h"
#include "tools/show_command.h"

namespace tools {

namespace {

constexpr int kMaxPort = 65535;

}  // namespace

// The parser writes into this object's members, so the returned pointer must be kept until parsing
// is done.
std::unique_ptr<StudioCommand> StudioCommand::Add(CLI::App& app) {
  std::unique_ptr<StudioCommand> studio(new StudioCommand);
  CLI::App* command = app.add_subcommand(
      "studio",
      "design the panel's screen in a browser: the glass live beside the configuration's text");
  studio->command_ = command;
  command->add_option("CONFIG", studio->config_,
                      "the TOML configuration to edit (default: the built-in dashboard, saved "
                      "under a name the first save asks for)");
  // The check applies to a given value only: port_ stays 0 without the option, which asks for a
  // free port, and typing 0 is refused.
  command
      ->add_option("--port", studio->port_,
                   "listen on this port of 127.0.0.1 (default: a free one)")
      ->type_name("N")
      ->check(CLI::Range(1, kMaxPort));
  command->add_flag("--no-browser", studio->noBrowser_, "only print the address to open");
  command->footer(
      "Prints the address with its token, opens the default browser there and runs the "
      "configuration on the panel as show does, until SIGINT or SIGTERM (Ctrl+C).");
  return studio;
}

std::optional<int> StudioCommand::RunBeforeLibrary() {
  std::string blocked = studio::EditBlocked(common::PathFromUtf8(config_));
  if (!blocked.empty()) return FailWith(blocked);
  return std::nullopt;
}

// The panel is owned here and lent to RunStudio by reference. ExitOf is shared with show, so both
// commands give the same status for the same end.
int StudioCommand::Run(const Session& session) {
  std::unique_ptr<show::PanelLink> panel = ShowCommand::PanelOf(session);
  studio::StudioOptions options{common::PathFromUtf8(config_), port_, !noBrowser_};
  return ShowCommand::ExitOf(studio::RunStudio(options, *panel));
}

}  // namespace tools
