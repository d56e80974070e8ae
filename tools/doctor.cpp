/*
 * Finds out step by step whether a panel can be driven from here, and reports the findings with
 * remedies. Doctor runs the checks from the library to the opened panel and then the helper
 * programs; they append to one shared vector, printed at the end as lines or as one JSON object.
 * Checks that call the library need a session, and the node and kernel checks run for the real
 * library where hidraw nodes exist. The verdict and exit status rest on the session and on what
 * KernelCheck and PanelCheck return, not on the statuses in the vector.
 */
#include "tools/doctor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "common/program.h"
#include "common/utf8_path.h"
#include "media/folder_access.h"
#include "panel/family.h"
#include "show/values/values.h"
#include "sim/folder_names.h"
#include "tools/messages.h"
#include "tools/panel_modes.h"
#include "tools/system_checks.h"

namespace tools {

namespace {

constexpr std::uint32_t kMaxHidInterfaces = 101;
// Where udev reads rules, the administrator's folder first.
constexpr const char* kUdevFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
// The information word's lowest byte is the firmware's level.
constexpr std::uint32_t kFirmwareMask = 0xFF;

// A status labels a line of the report and does not feed the verdict: a family or node check can
// end in Fail while Doctor still answers that the panel can be driven.
enum class Status { Ok, Fail, Warn, Skip };
// The column a check's name starts in, after its status word.
constexpr std::size_t kStatusWidth = 5;

struct Check {
  std::string name;
  Status status;
  std::string message;
  std::string fix;
};

// The text report pads these words to kStatusWidth, so a word has to stay under 5 characters to
// keep a space after it, and one over 5 would make the unsigned subtraction there wrap. The JSON
// report carries the same words.
const char* StatusWord(Status status) {
  switch (status) {
    case Status::Ok:
      return "ok";
    case Status::Fail:
      return "FAIL";
    case Status::Warn:
      return "warn";
    default:
      return "skip";
  }
}

std::string Hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string FamilyText() {
  std::string text = "vendors";
  for (std::uint16_t id : panel::kVendorIds) text += " " + Hex4(id);
  text += ", products";
  for (std::uint16_t id : panel::kProductIds) text += " " + Hex4(id);
  return text;
}

// The system's UTF-16 path as text; the device paths klavctl reads are ASCII.
std::string Narrow(const klav_wchar* text) {
  // Needs a terminated, non-null string. A '?' stands for each UTF-16 unit from 0x80 up, so a
  // character outside the basic plane gives two.
  std::string out;
  for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// How to make udev give the node to this user: load a rule already installed, or install it.
std::string UdevFix(const DoctorSetup& setup) {
  std::string reload = "sudo udevadm control --reload && sudo udevadm trigger";
  for (const char* folder : kUdevFolders) {
    std::error_code error;
    std::string rule = std::string(folder) + "/" + kUdevRuleFile;
    // systemRoot is put in front for the lookup alone; the sentence names the path without it. A
    // folder that cannot be examined counts as holding no rule, and the first folder that has the
    // rule wins.
    if (std::filesystem::exists(setup.systemRoot + rule, error))
      return "the udev rule " + rule + " is installed but not loaded: run '" + reload +
             "' (or replug the panel); it gives the node to the user logged in at the seat";
  }
  std::string source = setup.installedRule.empty()
                           ? "packaging/" + std::string(kUdevRuleFile) + " of klav's sources"
                           : setup.installedRule;
  // With an installed copy the command links to it; without one it copies from packaging/, a
  // relative path, so it has to be run from the top of klav's sources.
  std::string link = setup.installedRule.empty()
                         ? "sudo cp packaging/" + std::string(kUdevRuleFile) + " /etc/udev/rules.d/"
                         : "sudo ln -s " + setup.installedRule + " /etc/udev/rules.d/";
  return "the udev rule is not installed where udev reads it: from " + source + ", run '" + link +
         " && " + reload + "'";
}

void LibraryCheck(const DoctorSetup& setup, std::vector<Check>& checks) {
  if (setup.session)
    checks.push_back(
        {"library", Status::Ok,
         "loaded " + (setup.libraryFile.empty() ? setup.libraryName : setup.libraryFile), ""});
  else
    checks.push_back({"library", Status::Fail, setup.loadError,
                      "install klav (cmake --install), run the klavctl beside the library, or "
                      "name the library with --library PATH"});
}

// The family's pairs among the interfaces the library lists.
void InterfaceChecks(const Exports& api, std::vector<Check>& checks) {
  // The library gets this array without its length, so it must hold as many entries as the library
  // may write. It starts zero-filled, so entries left unwritten are null and the loop passes over
  // them.
  const klav_wchar* paths[kMaxHidInterfaces] = {};
  api.GetConnectedHidDevices(paths);
  std::vector<std::string> listed, family;
  for (const klav_wchar* path : paths) {
    if (!path) continue;
    listed.push_back(Narrow(path));
    std::uint16_t vendor = 0, product = 0;
    if (FamilyIds(listed.back(), vendor, product))
      family.push_back(Hex4(vendor) + ":" + Hex4(product) + " at " + listed.back());
  }
  if (listed.empty())
    checks.push_back({"interfaces", Status::Warn, "the library sees no HID interface at all",
                      "plug the panel in; if it is, the system hides its HID devices from this "
                      "process (a container, a sandbox, or no hidraw nodes under /dev)"});
  else
    checks.push_back({"interfaces", Status::Ok,
                      "the library sees " + Counted(listed.size(), "HID interface"), ""});
  if (family.empty())
    checks.push_back({"family", Status::Fail,
                      "none of them has the panel family's IDs (" + FamilyText() + ")",
                      "connect the panel; without one, drive the simulated panel: klavctl --sim "
                      "DIR COMMAND"});
  else
    for (const std::string& found : family)
      checks.push_back({"family", Status::Ok, "the panel family's " + found, ""});
}

void NodeChecks(const DoctorSetup& setup, std::vector<Check>& checks) {
  std::vector<FamilyNode> nodes = FamilyNodes();
  if (nodes.empty())
    checks.push_back({"node", Status::Skip, "no hidraw node of the panel family", ""});
  // openError is an errno value, 0 for a node that opened. A refusal for lack of permission gets
  // the udev remedy; another error is shown in the system's own words.
  for (const FamilyNode& node : nodes) {
    std::string ids = " (" + Hex4(node.vendorId) + ":" + Hex4(node.productId) + ")";
    if (node.openError == 0)
      checks.push_back({"node", Status::Ok,
                        node.deviceFile + ids + ": this user may open it for reading and writing",
                        ""});
    else if (PermissionDenied(node))
      checks.push_back(
          {"node", Status::Fail,
           node.deviceFile + ids + ": this user may not open it for reading and writing",
           UdevFix(setup)});
    else
      checks.push_back(
          {"node", Status::Fail,
           node.deviceFile + ids + " cannot be opened: " + std::strerror(node.openError),
           "replug the panel; if that does not help, see the kernel's log (dmesg)"});
  }
}

// False means a kernel known to be too old. A release that cannot be read gives a warning and
// true, leaving the verdict to whether the panel opens.
bool KernelCheck(const DoctorSetup& setup, std::vector<Check>& checks) {
  std::optional<std::string> release = KernelRelease(setup.systemRoot);
  if (!release) {
    checks.push_back({"kernel", Status::Warn, "the kernel's release cannot be read", ""});
    return true;
  }
  if (KernelRecentEnough(*release)) {
    checks.push_back({"kernel", Status::Ok, "Linux " + *release + " (5.11 or later needed)", ""});
    return true;
  }
  checks.push_back({"kernel", Status::Fail,
                    "Linux " + *release + ": not 5.11 or later, which hidraw's report ioctls need",
                    "boot a kernel of 5.11 or later"});
  return false;
}

// Needs a session. True means that the panel opened, even if its device information or sync mode
// could not be read; those gaps are put into words in the message.
bool PanelCheck(const DoctorSetup& setup, std::vector<Check>& checks) {
  const Exports& api = setup.session->api;
  OpenPanel panel(*setup.session);
  if (panel.result() != Success) {
    std::string fix =
        "connect the panel; without one, drive the simulated panel: klavctl --sim "
        "DIR COMMAND";
    // A node this user may not open explains the failure better than a missing panel, so its
    // remedy replaces the general one; with several such nodes the last is named.
    for (const FamilyNode& node : FamilyNodes())
      if (PermissionDenied(node))
        fix = "this user may not open " + node.deviceFile + ": " + UdevFix(setup);
    checks.push_back({"panel", Status::Fail,
                      std::string("no panel answers (") + KLAV_ErrorCodeName(panel.result()) + ")",
                      fix});
    return false;
  }
  PanelDeviceInfo info{};
  std::string identity = "a panel whose device information is unavailable";
  if (api.KLAV_GetDeviceInfo(&info, kDevice) == Success) {
    std::string name(info.productName, strnlen(info.productName, sizeof info.productName));
    // The model is the name's last word: in "Small Panel X1" the last space is at 11 and the text
    // from 12 is X1. Without a space rfind gives npos, which plus 1 wraps to 0, and the whole name
    // is taken.
    std::string model = name.empty() ? "an unnamed model" : name.substr(name.rfind(' ') + 1);
    // The mask leaves the low byte, printed in decimal: an information word of 0x1234 gives 0x34,
    // firmware 52.
    identity = model + " " + Hex4(static_cast<std::uint16_t>(info.vendorId)) + ":" +
               Hex4(static_cast<std::uint16_t>(info.productId)) + " \"" + name + "\", firmware " +
               std::to_string(info.infoWord & kFirmwareMask);
  }
  std::int32_t sync = 0;
  std::string syncText = api.KLAV_GetSyncMode(&sync, kDevice) == Success
                             ? SyncModeText(sync)
                             : "not reported (the firmware has no dynamic mode)";
  checks.push_back({"panel", Status::Ok,
                    identity + "; sync mode " + syncText + "; display mode " +
                        DisplayModeText(ReadDisplayMode(api)),
                    ""});
  return true;
}

void FfmpegCheck(std::vector<Check>& checks) {
  std::optional<std::filesystem::path> ffmpeg = common::FindProgram("ffmpeg");
  if (!ffmpeg)
    checks.push_back({"ffmpeg", Status::Warn, "not on PATH: pictures work, clips do not",
                      common::kFfmpegInstallHint});
  else if (!common::FindCompanion(*ffmpeg, "ffprobe"))
    // Clips are measured by ffprobe before ffmpeg converts them.
    checks.push_back({"ffmpeg", Status::Warn,
                      common::Utf8Of(*ffmpeg) +
                          ", but no ffprobe beside it or on PATH: pictures work, clips do not",
                      common::kFfmpegInstallHint});
  else
    checks.push_back({"ffmpeg", Status::Ok, common::Utf8Of(*ffmpeg) + " (for clips)", ""});
}

// Windows gives programs no temperatures: they come from a sensor program, when one runs.
void SensorCheck(std::vector<Check>& checks) {
  const std::optional<std::string> program = show::RunningSensorProgram();
  if (!program) return;
  if (program->empty()) {
    checks.push_back(
        {"sensors", Status::Warn,
         "no sensor program runs: klavctl show gives no temperatures or fans",
         "install HWiNFO and turn on its shared memory support in its settings, or run "
         "LibreHardwareMonitor"});
  } else {
    checks.push_back({"sensors", Status::Ok, *program + " (temperatures and fans for show)", ""});
  }
}

// The simulated panel's folder, when another user may swap its names: the panel reads and
// writes it only as plain files of its own, but what it stores there is theirs to replace.
void SimulatedFolderCheck(std::vector<Check>& checks) {
  const char* folder = std::getenv(sim::kFolderVariable);
  if (!folder || !*folder) return;
  // The answer is empty when nobody else can change the folder; otherwise it is the phrase that
  // follows the folder's name in the message.
  std::string shared = media::OthersMayChange(common::PathFromUtf8(folder));
  if (shared.empty())
    checks.push_back({"folder", Status::Ok, std::string(folder) + " is yours alone", ""});
  else
    checks.push_back({"folder", Status::Warn,
                      std::string(folder) + " " + shared +
                          ": another user can replace or read what the panel stores there",
                      "use a folder of your own, such as ~/.cache/klav-panel"});
}

}  // namespace

int Doctor(const DoctorSetup& setup, bool json) {
  std::vector<Check> checks;
  LibraryCheck(setup, checks);
  bool drivable = setup.session != nullptr;
  bool real = setup.session && !setup.session->simulated;
  if (setup.session) InterfaceChecks(setup.session->api, checks);
  if (real && HasHidrawNodes()) {
    NodeChecks(setup, checks);
    // The check stands left of && so that it runs and adds its entry whatever `drivable` already
    // is; the other way round, a false value would skip it. PanelCheck below is placed so too:
    // after a kernel that is too old, the panel is still tried.
    drivable = KernelCheck(setup, checks) && drivable;
  }
  if (setup.session) drivable = PanelCheck(setup, checks) && drivable;
  if (setup.session && setup.session->simulated) SimulatedFolderCheck(checks);
  FfmpegCheck(checks);
  SensorCheck(checks);

  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const Check& check : checks)
      list.push_back({{"check", check.name},
                      {"status", StatusWord(check.status)},
                      {"message", check.message},
                      {"fix", check.fix.empty() ? nlohmann::json() : nlohmann::json(check.fix)}});
    nlohmann::json report = nlohmann::json::object();
    report["drivable"] = drivable;
    report["checks"] = list;
    // Paths and names may hold bytes that are not UTF-8; the replace handler writes a substitute
    // character where dump would otherwise throw. The indent of -1 keeps the object on one line.
    Say(report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else {
    for (const Check& check : checks) {
      std::string status = StatusWord(check.status);
      // Pads to the name's column: "ok" gets three spaces and "FAIL" one, and the remedy's line
      // starts in that same column.
      Say(status + std::string(kStatusWidth - status.size(), ' ') + check.name + ": " +
          check.message);
      if (!check.fix.empty()) Say(std::string(kStatusWidth, ' ') + "to do: " + check.fix);
    }
    Say(drivable ? "the panel can be driven" : "the panel cannot be driven yet");
  }
  return drivable ? kExitSuccess : kExitFailure;
}

}  // namespace tools
