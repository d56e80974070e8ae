// What every command works with, and how a command ends: exit status 0 on success, 1 when the
// panel or a file failed, 2 for a usage error.
#pragma once

#include <string>

#include "tools/exports.h"

namespace tools {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::uint32_t kDevice = 0;

struct Session {
  const Exports& api;
  // The library is the simulated panel, so suggesting it to a user without a panel is no help.
  bool simulated;
};

// What a command without a panel suggests: the simulated one, or the doctor.
inline constexpr char kNoPanelHint[] =
    "without a panel, try the simulated one (klavctl --sim DIR COMMAND), or run `klavctl doctor`";

// Prints the plain sentence for a result the library answered; the exit status for it.
int Fail(const Session& session, ErrorCode code);
// Prints the sentence; the exit status of a failure.
int FailWith(const std::string& sentence);
// The library's answer to `call`, told as a step with --verbose.
ErrorCode Answered(const char* call, ErrorCode code);

// Opens the panel through the object API and closes only its handle at the end, so the mode
// a command set stays for the next process.
class OpenPanel {
 public:
  explicit OpenPanel(const Session& session);
  ~OpenPanel();
  OpenPanel(const OpenPanel&) = delete;
  OpenPanel& operator=(const OpenPanel&) = delete;
  ErrorCode result() const { return result_; }

 private:
  const Session& session_;
  ErrorCode result_;
};

}  // namespace tools
