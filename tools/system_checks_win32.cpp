#include "tools/system_checks.h"

namespace tools {

bool HasHidrawNodes() {
  return false;
}

std::vector<FamilyNode> FamilyNodes() {
  return {};
}

bool PermissionDenied(const FamilyNode&) {
  return false;
}

std::optional<std::string> KernelRelease(const std::string&) {
  return std::nullopt;
}

std::string InstalledUdevRule() {
  return {};
}

std::string FfmpegInstallHint() {
  return "install ffmpeg (winget install ffmpeg, or a Windows build from ffmpeg.org) and put the "
         "folder that holds ffmpeg.exe and ffprobe.exe on PATH";
}

}  // namespace tools
