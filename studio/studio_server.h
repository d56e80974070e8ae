// The studio's web server: the loopback only (127.0.0.1, and ::1 where the system has it), a
// bounded number of connections each with time limits, every request through the rules of
// request_rules.h before it is read further.
#pragma once

#include <memory>
#include <string>

#include "studio/request_rules.h"
#include "studio/workspace.h"

namespace studio {

class StudioServer {
 public:
  explicit StudioServer(Workspace& workspace);
  ~StudioServer();
  StudioServer(const StudioServer&) = delete;
  StudioServer& operator=(const StudioServer&) = delete;

  // Binds `port` (0: a free one) on the loopback; the port, or 0 with `why`.
  int Bind(int port, std::string& why);
  // Serves with `rules` in threads of its own until Stop.
  void Start(const Rules& rules);
  void Stop();

 private:
  struct Listeners;
  Workspace& workspace_;
  std::unique_ptr<Listeners> listeners_;
};

}  // namespace studio
