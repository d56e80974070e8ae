/*
 * Turns library results into messages on stderr and an exit status, and ties an open panel to the
 * lifetime of an object. Fail and FailWith both return the failure status, so a command can print
 * and return in one statement.
 */
#include "tools/session.h"

#include <cstdio>

#include "tools/system_checks.h"

namespace tools {

namespace {

const char* ErrorSentence(ErrorCode code) {
  switch (code) {
    case Failure:
      return "the panel did not take the command";
    case DeviceNotFound:
      return "no panel found";
    case NotSupported:
      return "the panel's firmware has no dynamic mode";
    case InvalidParameter:
      return "the library refused the argument";
    case WrongMode:
      return "the panel is not in a mode that allows this (run 'dynamic' first)";
    default:
      return "unexpected answer";
  }
}

}  // namespace

// A missing panel is first checked against the device nodes on this machine, and the first one
// denied to this user replaces the general sentence. The simulated panel skips that search, as
// real nodes have no bearing on it.
int Fail(const Session& session, ErrorCode code) {
  // A panel is there but this user may not open it: that, not its absence, is the news.
  if (code == DeviceNotFound && !session.simulated)
    for (const FamilyNode& node : FamilyNodes())
      if (PermissionDenied(node)) {
        std::fprintf(stderr,
                     "no panel this user may open (%s): the panel's node %s is there, but this "
                     "user may not open it for reading and writing; the udev rule is not "
                     "installed or not loaded, and 'klavctl doctor' says what to run\n",
                     KLAV_ErrorCodeName(code), node.deviceFile.c_str());
        return kExitFailure;
      }
  std::fprintf(stderr, "%s (%s)", ErrorSentence(code), KLAV_ErrorCodeName(code));
  if (code == DeviceNotFound && !session.simulated)
    std::fprintf(stderr, "; without a panel, try the simulated one: klavctl --sim DIR COMMAND");
  std::fprintf(stderr, "\n");
  return kExitFailure;
}

int FailWith(const std::string& sentence) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  return kExitFailure;
}

// Keeps a reference to the session, which must outlive this object. A constructor has no return
// value, so callers have to look at result() before using the panel.
OpenPanel::OpenPanel(const Session& session) : session_(session) {
  std::uint32_t count = 0;
  result_ = session.api.KLAV_InitDevice(&count);
}

OpenPanel::~OpenPanel() {
  // After a failed open there is no handle to close.
  if (result_ == Success) session_.api.CloseDevice_K915();
}

}  // namespace tools
