// klavctl: drives the panel through the library's exports, loading the library by name as a
// host application does. With --sim it drives the simulated panel.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "exports/klav.h"
#include "panel/wire.h"
#include "tools/host_library.h"
#include "tools/sample_png.h"

namespace {

// The real library is the default; --sim chooses the simulated one.
#ifdef _WIN32
constexpr char kSimLibrary[] = "klav_sim.dll";
constexpr char kDefaultLibrary[] = "klav.dll";
#else
// Bare names without a folder: the Linux loader looks for such a file beside the program first and
// leaves the search to the system when none is there.
constexpr char kSimLibrary[] = "libklav_sim.so";
constexpr char kDefaultLibrary[] = "libklav.so";
#endif

// Status 1 means a command or the loading of the library failed, including a command's own refusal
// of its arguments; status 2 is returned by main alone, for a command line it cannot take apart.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// The device index handed to every KLAV_ call that takes one, so a command addresses this one
// panel however many klavInitDevice counts.
constexpr std::uint32_t kDevice = 0;
constexpr std::uint32_t kMaxHidInterfaces = 101;

// The exports klavctl uses, resolved by name.
struct Api {
  // Each type is taken from the declaration in klav.h, so a changed signature there reaches the
  // calls below at compile time. The pointers lead into the loaded library and are good only while
  // it stays loaded.
  decltype(&GetConnectedHidDevices) getConnectedHidDevices;
  decltype(&IsVRFound) isVRFound;
  decltype(&InitDevice_K915) initDevice;
  decltype(&CloseDevice_K915) closeDevice;
  decltype(&SwitchMode_Image) switchModeImage;
  decltype(&SetSyncMode) setSyncMode;
  decltype(&SendHostMsg) sendHostMsg;
  decltype(&KLAV_InitDevice) klavInitDevice;
  decltype(&KLAV_CloseDevice) klavCloseDevice;
  decltype(&KLAV_GetDeviceInfo) klavGetDeviceInfo;
  decltype(&KLAV_GetScreenInfo) klavGetScreenInfo;
  decltype(&KLAV_GetImageLimit) klavGetImageLimit;
  decltype(&KLAV_GetVideoLimit) klavGetVideoLimit;
  decltype(&KLAV_SwitchMode_Dynamic) klavSwitchModeDynamic;
  decltype(&KLAV_UploadImage_Dynamic) klavUploadImage;
  decltype(&KLAV_UploadVideo_Dynamic) klavUploadVideo;
  decltype(&KLAV_GetSyncMode) klavGetSyncMode;
  decltype(&KLAV_SetDirection) klavSetDirection;
};

// Looks one export up and casts the address to the type of the member it is stored in. On failure
// the member is null and `missing` holds the name.
template <typename Function>
bool Bind(const tools::HostLibrary& library, const char* name, Function& function,
          std::string& missing) {
  function = reinterpret_cast<Function>(library.Symbol(name));
  if (!function) missing = name;
  return function != nullptr;
}

// The && chain stops at the first absent export, so `missing` names that one. All entries are
// required whichever command was given. The compiler cannot check that a string belongs to the
// member beside it, so a new line must pair them with care.
bool Resolve(const tools::HostLibrary& l, Api& a, std::string& missing) {
  return Bind(l, "GetConnectedHidDevices", a.getConnectedHidDevices, missing) &&
         Bind(l, "IsVRFound", a.isVRFound, missing) &&
         Bind(l, "InitDevice_K915", a.initDevice, missing) &&
         Bind(l, "CloseDevice_K915", a.closeDevice, missing) &&
         Bind(l, "SwitchMode_Image", a.switchModeImage, missing) &&
         Bind(l, "SetSyncMode", a.setSyncMode, missing) &&
         Bind(l, "SendHostMsg", a.sendHostMsg, missing) &&
         Bind(l, "KLAV_InitDevice", a.klavInitDevice, missing) &&
         Bind(l, "KLAV_CloseDevice", a.klavCloseDevice, missing) &&
         Bind(l, "KLAV_GetDeviceInfo", a.klavGetDeviceInfo, missing) &&
         Bind(l, "KLAV_GetScreenInfo", a.klavGetScreenInfo, missing) &&
         Bind(l, "KLAV_GetImageLimit", a.klavGetImageLimit, missing) &&
         Bind(l, "KLAV_GetVideoLimit", a.klavGetVideoLimit, missing) &&
         Bind(l, "KLAV_SwitchMode_Dynamic", a.klavSwitchModeDynamic, missing) &&
         Bind(l, "KLAV_UploadImage_Dynamic", a.klavUploadImage, missing) &&
         Bind(l, "KLAV_UploadVideo_Dynamic", a.klavUploadVideo, missing) &&
         Bind(l, "KLAV_GetSyncMode", a.klavGetSyncMode, missing) &&
         Bind(l, "KLAV_SetDirection", a.klavSetDirection, missing);
}

const char* ErrorName(ErrorCode code) {
  switch (code) {
    case Failure:
      return "Failure";
    case Success:
      return "Success";
    case DeviceNotFound:
      return "DeviceNotFound";
    case NotSupported:
      return "NotSupported";
    case InvalidParameter:
      return "InvalidParameter";
    case WrongMode:
      return "WrongMode";
  }
  // Reached only by a value outside the listed codes, which a library built apart from this
  // program could return. Without a default label, a compiler that warns about switches can point
  // out a new enumerator.
  return "unknown result";
}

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
    // Success lands here too, as callers ask for a sentence only after a call has failed.
    default:
      return "unexpected answer";
  }
}

// Prints why a call failed; the exit status for it.
int Fail(ErrorCode code) {
  std::fprintf(stderr, "%s (%s)\n", ErrorSentence(code), ErrorName(code));
  return kExitFailure;
}

// For failures found by klavctl itself, where no ErrorCode applies. It returns the status so that
// a command can print and leave in one statement.
int FailWith(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kExitFailure;
}

// One row of the command table. `run` receives just the words after the command's name and returns
// the exit status of the process; `arguments` and `help` are used only for printing.
struct Command {
  const char* name;
  const char* arguments;
  const char* help;
  int (*run)(const Api&, const std::vector<std::string>&);
};

// Opens the panel through the object API; closes only its handle at the end, so the mode the
// command set stays for the next process.
class OpenPanel {
 public:
  // Holds a reference, so the Api must outlive this object. A constructor cannot return the
  // ErrorCode, so each command must test result() before its first call to the panel.
  explicit OpenPanel(const Api& api) : api_(api) {
    std::uint32_t count = 0;
    result_ = api.klavInitDevice(&count);
  }
  ~OpenPanel() {
    // A failed open leaves nothing to close. Otherwise this runs on every return path of a
    // command, early failures included.
    if (result_ == Success) api_.closeDevice();
  }
  ErrorCode result() const { return result_; }

 private:
  const Api& api_;
  ErrorCode result_;
};

// Makes a path printable on any terminal: each unit of 0x80 or above becomes one '?', so a
// character stored as a surrogate pair shows as two. The path must not be null; List tests that
// first.
std::string Narrow(const klav_wchar* path) {
  std::string text;
  for (; *path; ++path) text.push_back(*path < 0x80 ? static_cast<char>(*path) : '?');
  return text;
}

// Works without opening the panel, so it can still answer when no panel is found. An empty list is
// a result, not a failure.
int List(const Api& api, const std::vector<std::string>&) {
  // Starts as all nulls, which is how the loops below tell a filled slot from an untouched one.
  // They visit the whole array and so do not rely on the filled slots being the first ones.
  const klav_wchar* paths[kMaxHidInterfaces] = {};
  api.getConnectedHidDevices(paths);
  std::size_t count = 0;
  for (const klav_wchar* path : paths)
    if (path) ++count;
  std::printf("%zu HID interfaces, %s\n", count,
              api.isVRFound() ? "a headset is attached" : "no headset");
  for (const klav_wchar* path : paths)
    if (path) std::printf("  %s\n", Narrow(path).c_str());
  return 0;
}

int Info(const Api& api, const std::vector<std::string>&) {
  OpenPanel panel(api);
  if (panel.result() != Success) return Fail(panel.result());
  PanelDeviceInfo info{};
  // This answer may fail without ending the command: `info` is zeroed, so the IDs then print as
  // 0000:0000 and both names are empty. Screen and limits below are required.
  ErrorCode known = api.klavGetDeviceInfo(&info, kDevice);
  ScreenInfo screen{};
  ImageLimit image{};
  VideoLimit video{};
  ErrorCode code = api.klavGetScreenInfo(&screen, kDevice);
  // Each query runs only if the one before succeeded, so `code` keeps the first failure and that
  // is the one reported.
  if (code == Success) code = api.klavGetImageLimit(&image, kDevice);
  if (code == Success) code = api.klavGetVideoLimit(&video, kDevice);
  if (code != Success) return Fail(code);
  std::int32_t syncMode = 0;
  // Kept apart from `code` because a panel without dynamic mode has no sync mode to give, yet the
  // rest of its description is still worth printing.
  ErrorCode sync = api.klavGetSyncMode(&syncMode, kDevice);
  // The fields are fixed arrays that may be filled to the last byte with no terminator; strnlen
  // keeps the read inside them.
  std::string name(info.productName, strnlen(info.productName, sizeof info.productName));
  std::string vendor(info.vendorName, strnlen(info.vendorName, sizeof info.vendorName));
  // The product name ends with the model; a model without a product name stays unnamed.
  std::string model = name.empty() ? "unnamed model" : name.substr(name.rfind(' ') + 1);
  std::printf(
      "panel %s %04X:%04X \"%s\" by %s, information word 0x%08X, screen %dx%d at %d degrees, "
      "pictures %dx%d up to %d bytes, videos %dx%d up to %d bytes, sync mode %s\n",
      model.c_str(), info.vendorId, info.productId, name.c_str(), vendor.c_str(),
      known == Success ? info.infoWord : 0u, screen.width, screen.height, screen.direction,
      image.width, image.height, image.limitA, video.width, video.height, video.limitA,
      sync == Success ? std::to_string(syncMode).c_str() : "n/a (no dynamic mode)");
  return 0;
}

int Dynamic(const Api& api, const std::vector<std::string>&) {
  OpenPanel panel(api);
  if (panel.result() != Success) return Fail(panel.result());
  ErrorCode code = api.klavSwitchModeDynamic(kDevice);
  if (code != Success) return Fail(code);
  std::printf("panel in dynamic mode\n");
  return 0;
}

// Accepts a whole decimal number from -100000 to 100000 and leaves `value` alone otherwise. "90x"
// fails because `end` stops at the 'x'; an empty text needs its own test, since strtol stops at
// its terminator just as after a good number. A number too large for long comes back as the
// nearest limit, which the range test refuses.
bool ParseInt(const std::string& text, int& value) {
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < -100000 || parsed > 100000) return false;
  value = static_cast<int>(parsed);
  return true;
}

int Image(const Api& api, const std::vector<std::string>& args) {
  int position = 0;
  // The argument is optional and position 0 stands in for it. The check comes before the panel is
  // opened, so a wrong position sends nothing to it.
  if (!args.empty() && (!ParseInt(args[0], position) || position < 0 || position > 7))
    return FailWith("the position must be 0 to 7");
  OpenPanel panel(api);
  if (panel.result() != Success) return Fail(panel.result());
  // These two exports answer with zero for failure rather than an ErrorCode, so the general
  // Failure is reported. The sync mode is set only after the switch succeeded.
  if (!api.switchModeImage(position) || !api.setSyncMode(0)) return Fail(Failure);
  std::printf("panel in picture mode at position %d\n", position);
  return 0;
}

int Direction(const Api& api, const std::vector<std::string>& args) {
  int degrees = 0;
  if (args.size() != 1 || !ParseInt(args[0], degrees))
    return FailWith("give the direction in degrees: 0, 90, 180 or 270");
  OpenPanel panel(api);
  if (panel.result() != Success) return Fail(panel.result());
  ErrorCode code = api.klavSetDirection(degrees, kDevice);
  // Only the number's form is checked above; which angles are allowed is left to the library. Its
  // refusal is turned into a sentence about degrees instead of the general one about an argument.
  if (code == InvalidParameter) return FailWith("the direction must be 0, 90, 180 or 270");
  if (code != Success) return Fail(code);
  std::printf("panel turned to %d degrees\n", degrees);
  return 0;
}

int Message(const Api& api, const std::vector<std::string>& args) {
  if (args.size() != 1) return FailWith("give the message as one argument");
  const std::string& text = args[0];
  // The length counts bytes, not characters: 24 letters of two UTF-8 bytes each make 48 and are
  // refused. The 46 in the sentence is written by hand and has to follow the constant.
  if (text.size() > panel::kMaxHostMessage) return FailWith("the message is longer than 46 bytes");
  OpenPanel panel(api);
  if (panel.result() != Success) return Fail(panel.result());
  if (!api.sendHostMsg(reinterpret_cast<const std::uint8_t*>(text.data()),
                       static_cast<std::uint32_t>(text.size())))
    return Fail(Failure);
  std::printf("message of %zu bytes sent\n", text.size());
  return 0;
}

// Lowers A to Z in `text` only, so the suffix must be given in lower case. "CLIP.MP4" matches
// ".mp4": 8 - 4 starts the comparison at index 4, the dot.
bool EndsWith(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[text.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Binary mode keeps Windows from altering line-end bytes inside a picture or video. An empty file
// counts as read, with no bytes, so both callers test for emptiness themselves.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// Uploads a picture or a video, chosen by the file's extension, for the current direction.
int UploadBytes(const Api& api, const std::string& label, const std::vector<std::uint8_t>& bytes,
                bool video) {
  std::int32_t limit = 0;
  ErrorCode code;
  if (video) {
    VideoLimit l{};
    code = api.klavGetVideoLimit(&l, kDevice);
    limit = l.limitA;
  } else {
    ImageLimit l{};
    code = api.klavGetImageLimit(&l, kDevice);
    limit = l.limitA;
  }
  if (code != Success) return Fail(code);
  // Tested before anything is sent, and before the size is narrowed to 32 bits below. A file of
  // exactly the limit passes; with a limit of 1000 bytes, 1001 is the first size refused.
  if (bytes.size() > static_cast<std::size_t>(limit))
    return FailWith(label + " is " + std::to_string(bytes.size()) +
                    " bytes, more than the panel takes (" + std::to_string(limit) + " bytes)");
  auto size = static_cast<std::uint32_t>(bytes.size());
  // A steady clock, since a correction of the system time during the upload would spoil the
  // figure.
  auto start = std::chrono::steady_clock::now();
  code = video ? api.klavUploadVideo(bytes.data(), size, kDevice)
               : api.klavUploadImage(bytes.data(), size, kDevice);
  std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  if (code != Success) return Fail(code);
  double ms = taken.count() * 1000;
  std::printf("uploaded %s: %u bytes in %.0f ms (%.0f KiB/s)\n", label.c_str(), size, ms,
              taken.count() > 0 ? size / 1024.0 / taken.count() : 0.0);
  return 0;
}

// Judges the file by its extension alone; the content is not looked at. Everything that can be
// refused from the file itself comes before the panel is opened.
int Upload(const Api& api, const std::vector<std::string>& args) {
  if (args.size() != 1) return FailWith("give one file: a picture (.png) or a video (.mp4)");
  const std::string& path = args[0];
  bool video = EndsWith(path, ".mp4");
  if (!video && !EndsWith(path, ".png"))
    return FailWith(path + " is neither a picture (.png) nor a video (.mp4)");
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes)) return FailWith(path + " cannot be read");
  if (bytes.empty()) return FailWith(path + " is empty");
  OpenPanel panel(api);
  if (panel.result() != Success) return Fail(panel.result());
  return UploadBytes(api, path, bytes, video);
}

int Demo(const Api& api, const std::vector<std::string>& args) {
  std::vector<std::uint8_t> picture;
  std::string label = "the sample picture";
  if (args.empty()) {
    picture = tools::MakeSamplePng(panel::kScreenWidth, panel::kScreenHeight);
  } else {
    label = args[0];
    if (!ReadFile(label, picture) || picture.empty()) return FailWith(label + " cannot be read");
  }
  std::uint32_t count = 0;
  // Opened by hand rather than through OpenPanel, because the demo ends with klavCloseDevice and
  // reports that call's result.
  ErrorCode code = api.klavInitDevice(&count);
  if (code != Success) return Fail(code);
  PanelDeviceInfo info{};
  api.klavGetDeviceInfo(&info, kDevice);
  std::printf("found panel %04X:%04X\n", info.vendorId, info.productId);
  code = api.klavSwitchModeDynamic(kDevice);
  // The direction has to be set before each upload, as a picture is stored for the direction
  // current at that moment.
  if (code == Success) code = api.klavSetDirection(0, kDevice);
  // UploadBytes gives an exit status, so 0 is turned back into Success to let the chain go on;
  // after a failure the remaining steps are skipped.
  if (code == Success) code = UploadBytes(api, label, picture, false) == 0 ? Success : Failure;
  if (code == Success) code = api.klavSetDirection(90, kDevice);
  if (code == Success) code = UploadBytes(api, label, picture, false) == 0 ? Success : Failure;
  // Runs after a failed step as well, so the panel is not left open. The step's failure is
  // reported ahead of one from closing.
  ErrorCode closed = api.klavCloseDevice();
  if (code != Success) return Fail(code);
  if (closed != Success) return Fail(closed);
  std::printf("demo done: picture stored for 0 and 90 degrees, panel closed\n");
  return 0;
}

// The one list of commands: main matches the names exactly and the usage text prints the rows in
// this order. A new command needs only its function and a row here.
const Command kCommands[] = {
    {"list", "", "list the HID interfaces present and whether a headset is attached", List},
    {"info", "", "identify the panel: model, IDs, screen, limits, sync mode, direction", Info},
    {"dynamic", "", "switch the panel to host-driven dynamic mode", Dynamic},
    {"image", "[POSITION]", "switch the panel to its built-in pictures, at position 0 to 7", Image},
    {"direction", "DEGREES", "turn the screen to 0, 90, 180 or 270 degrees (dynamic mode)",
     Direction},
    {"message", "TEXT", "pass a host message of up to 46 bytes to the panel", Message},
    {"upload", "FILE", "upload a picture (.png) or video (.mp4) for the current direction", Upload},
    {"demo", "[FILE]", "identify, go dynamic, upload at 0 and 90 degrees, close", Demo},
};

void PrintUsage() {
  std::printf(
      "usage: klavctl [--library PATH | --sim DIR] COMMAND [ARGS]\n"
      "       klavctl --version\n"
      "  --library PATH  load this library (default %s)\n"
      "  --sim DIR       load the simulated panel (%s), keeping its state and files in DIR\n"
      "commands:\n",
      kDefaultLibrary, kSimLibrary);
  // The widths fit the longest name, "direction" with 9 letters, and the longest argument,
  // "[POSITION]" with 10. Anything longer than its column pushes its help text out of line.
  for (const Command& c : kCommands) std::printf("  %-10s %-11s %s\n", c.name, c.arguments, c.help);
  std::printf("'klavctl COMMAND --help' describes one command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string library = kDefaultLibrary;
  std::size_t next = 0;
  // Options count only ahead of the command; the first word without "--" ends the loop. Each takes
  // the next word as its value, whatever it looks like, and for the library the last option given
  // wins.
  while (next < args.size() && args[next].rfind("--", 0) == 0) {
    const std::string& option = args[next];
    if (option == "--help") {
      PrintUsage();
      return 0;
    }
    if (option == "--version") {
      std::printf("klavctl %s\n", KLAV_VERSION_STRING);
      return 0;
    }
    if (next + 1 >= args.size() || (option != "--library" && option != "--sim")) {
      PrintUsage();
      return kExitUsage;
    }
    if (option == "--library") {
      library = args[next + 1];
    } else {
      library = kSimLibrary;
      // Set here, before the library is loaded below, so that the simulated panel finds its folder
      // when it reads the variable.
      tools::SetEnvironment("KLAV_SIM_DIR", args[next + 1]);
    }
    next += 2;
  }
  if (next >= args.size()) {
    PrintUsage();
    return kExitUsage;
  }
  const Command* command = nullptr;
  for (const Command& c : kCommands)
    if (args[next] == c.name) command = &c;
  if (!command) {
    std::fprintf(stderr, "unknown command '%s'\n", args[next].c_str());
    PrintUsage();
    return kExitUsage;
  }
  // For "--sim d image 3" `next` is 2 at this point, so `rest` holds only "3".
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(next) + 1, args.end());
  // Answered before the library is loaded, so the help of a command works where no library is
  // installed.
  if (!rest.empty() && rest[0] == "--help") {
    std::printf("usage: klavctl %s %s\n  %s\n", command->name, command->arguments, command->help);
    return 0;
  }

  std::string error;
  // `loaded` must live until the command returns: its destructor unloads the library, and the
  // pointers in `api` would then lead nowhere.
  auto loaded = tools::HostLibrary::Load(library, error);
  if (!loaded) return FailWith("the library " + library + " " + error);
  Api api{};
  std::string missing;
  if (!Resolve(*loaded, api, missing))
    return FailWith("the library " + library + " has no export " + missing);
  return command->run(api, rest);
}
