// klavctl studio: the configuration edited in a browser page while the loop of klavctl show
// runs it on the panel (or, without one, on the page's glass alone).
#pragma once

#include <filesystem>

#include "show/panel_link.h"
#include "show/show_run.h"

namespace studio {

struct StudioOptions {
  // Empty: the built-in dashboard, saved under a name the first save asks for.
  std::filesystem::path configFile;
  // 0: a free port.
  int port = 0;
  bool openBrowser = true;
};

// Runs until stopped; then the loop does the configuration's on_exit.
show::ShowEnd RunStudio(const StudioOptions& options, show::PanelLink& panel);

// The sentence when `config` cannot be edited now (another studio has it); empty when it can.
std::string EditBlocked(const std::filesystem::path& config);

}  // namespace studio
