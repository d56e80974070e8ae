/*
 * Turns the library's answers into sentences and exit statuses, and keeps the panel open while a
 * command works. A command constructs an OpenPanel, tests its result() and hands a failure to
 * Fail, whose return value is the status to exit with.
 */
#include "tools/session.h"

#include "tools/messages.h"
#include "tools/system_checks.h"

namespace tools {

namespace {

// What each answer means to the person, and what to do about it, around the answer's name.
std::string ErrorSentence(ErrorCode code) {
  std::string name = std::string("(") + KLAV_ErrorCodeName(code) + ")";
  switch (code) {
    case Failure:
      return "the panel did not take the command " + name;
    case DeviceNotFound:
      return "no panel found " + name;
    case NotSupported:
      return "the panel's firmware has no dynamic mode " + name;
    case InvalidParameter:
      return "the library refused the argument " + name;
    case WrongMode:
      return "the panel is not in a mode that allows this " + name +
             ": run `klavctl dynamic` first";
    default:
      return "unexpected answer " + name;
  }
}

}  // namespace

// With a real panel, DeviceNotFound first looks through the family's nodes, and the first one
// refused for permission replaces the general sentence. If none was refused, the name of the code
// and the hint are printed instead.
int Fail(const Session& session, ErrorCode code) {
  // A panel is there but this user may not open it: that, not its absence, is the news.
  if (code == DeviceNotFound && !session.simulated)
    for (const FamilyNode& node : FamilyNodes())
      if (PermissionDenied(node)) {
        Error(std::string("no panel this user may open (") + KLAV_ErrorCodeName(code) +
              "): the panel's node " + node.deviceFile +
              " is there, but this user may not open it for reading and writing; the udev rule "
              "is not installed or not loaded, and `klavctl doctor` says what to run");
        return kExitFailure;
      }
  std::string sentence = ErrorSentence(code);
  if (code == DeviceNotFound && !session.simulated) sentence += "; " + std::string(kNoPanelHint);
  Error(sentence);
  return kExitFailure;
}

int FailWith(const std::string& sentence) {
  Error(sentence);
  return kExitFailure;
}

ErrorCode Answered(const char* call, ErrorCode code) {
  Step(std::string(call) + " answered " + KLAV_ErrorCodeName(code));
  return code;
}

// A failed opening does not throw: the answer stays in result_, so test result() before calling
// the library. The session is held by reference and must outlive this object.
OpenPanel::OpenPanel(const Session& session) : session_(session) {
  std::uint32_t count = 0;
  result_ = Answered("KLAV_InitDevice", session.api.KLAV_InitDevice(&count));
}

// After a failed opening there is no handle to give back, so nothing is closed.
OpenPanel::~OpenPanel() {
  if (result_ == Success) {
    Step("closing the handle only (CloseDevice_K915), so the panel keeps its mode");
    session_.api.CloseDevice_K915();
  }
}

}  // namespace tools
