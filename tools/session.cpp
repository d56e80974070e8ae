#include "tools/session.h"

#include <cstdio>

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

int Fail(const Session& session, ErrorCode code) {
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

OpenPanel::OpenPanel(const Session& session) : session_(session) {
  std::uint32_t count = 0;
  result_ = session.api.KLAV_InitDevice(&count);
}

OpenPanel::~OpenPanel() {
  if (result_ == Success) session_.api.CloseDevice_K915();
}

}  // namespace tools
