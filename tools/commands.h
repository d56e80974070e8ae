// klavctl's commands, each answering its exit status. The command line has checked the
// arguments' form; the commands check what only the panel or a file can tell.
#pragma once

#include <string>
#include <vector>

#include "media/fit.h"
#include "tools/session.h"

namespace tools {

struct UploadOptions {
  // The file to read ("-": standard input), and what messages call it.
  std::string file;
  std::string name;
  media::Fit fit = media::Fit::Cover;
  media::Rgb background;
  bool raw = false;
  int fps = 30;
  // The part of a clip uploaded, in seconds: from `start`, for `duration` (0: to its end).
  double start = 0;
  double duration = 0;
  // The clip's options given on the command line, which a still picture ignores.
  std::vector<std::string> clipOptions;
};

int List(const Session& session, bool json);
int Info(const Session& session, bool json);
int Dynamic(const Session& session);
int Image(const Session& session, int position);
int Direction(const Session& session, int degrees);
int Message(const Session& session, const std::string& text);
int Upload(const Session& session, const UploadOptions& options);
int Demo(const Session& session);

}  // namespace tools
