// klavctl: drives the panel through the library's exports, loading the library by name as a
// host application does. With --sim it drives the simulated panel.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "panel/wire.h"
#include "sim/folder_names.h"
#include "tools/arguments.h"
#include "tools/commands.h"
#include "tools/doctor.h"
#include "tools/help_format.h"
#include "tools/messages.h"
#include "tools/show_command.h"
#include "tools/studio_command.h"
#include "tools/system_checks.h"
#include "tools/usage_words.h"

namespace {

// The real library is the default; --sim chooses the simulated one.
#ifdef _WIN32
constexpr char kSimLibrary[] = "klav_sim.dll";
constexpr char kDefaultLibrary[] = "klav.dll";
#else
// The run-time names, with the major version, as an installed system has them.
#define KLAVCTL_TEXT(x) #x
// The argument passes through a second macro so that it is expanded before # quotes it: with a
// major version of 2 this gives "2", while KLAVCTL_TEXT used directly would give the text
// KLAV_VERSION_MAJOR.
#define KLAVCTL_MAJOR(x) KLAVCTL_TEXT(x)
constexpr char kSimLibrary[] = "libklav_sim.so." KLAVCTL_MAJOR(KLAV_VERSION_MAJOR);
constexpr char kDefaultLibrary[] = "libklav.so." KLAVCTL_MAJOR(KLAV_VERSION_MAJOR);
#endif
constexpr int kMaxPosition = 7;
constexpr int kMaxFps = 60;
// A day: past any clip a person uploads, and short enough to pass to ffmpeg exactly.
constexpr double kMaxClipSeconds = 86400;

// A check for a time in seconds within [0, kMaxClipSeconds], above 0 unless `zero` is allowed.
CLI::Validator SecondsCheck(const std::string& name, bool zero) {
  // The sentence is built once and copied into the check, which outlives this call. The cast to
  // int keeps the decimals of std::to_string(double), as in 86400.000000, out of it.
  std::string wanted = name + " takes a time in seconds " + (zero ? "from 0" : "above 0") +
                       " up to " + std::to_string(static_cast<int>(kMaxClipSeconds));
  return CLI::Validator(
      [zero, wanted](const std::string& value) {
        char* end = nullptr;
        // strtod reads as much as it can, so two tests refuse the rest: `end` still at the start
        // means no number, as for an empty word, and a character left at `end` means trailing
        // text, as in 5s. Infinity fails the upper bound, and a NaN fails the comparisons.
        double seconds = std::strtod(value.c_str(), &end);
        bool ok = end != value.c_str() && *end == '\0' && seconds <= kMaxClipSeconds &&
                  (zero ? seconds >= 0 : seconds > 0);
        // CLI11 takes an empty string as acceptance and any other as the error's text.
        return ok ? std::string() : wanted + ", not " + value;
      },
      "SECONDS");
}

// Run looks the checked word up with at(), which throws for a missing key, so the words --fit
// accepts have to be keys here.
const std::map<std::string, media::Fit> kFits = {{"cover", media::Fit::Cover},
                                                 {"contain", media::Fit::Contain},
                                                 {"stretch", media::Fit::Stretch}};

// The sentence of a usage error, then where the help of the command it concerns is, on stderr.
int UsageError(const CLI::App& app, const std::string& sentence) {
  std::string text = sentence;
  if (!text.empty() && text.back() != '.' && text.back() != '?') text += '.';
  tools::Error(text);
  tools::Error(tools::SeeHelp(app));
  return tools::kExitUsage;
}

// The deepest command the parser reached, whose usage suits an error in its arguments.
const CLI::App& Reached(const CLI::App& app) {
  // Without a filter CLI11 answers the commands that were parsed, not those that exist. None means
  // that the error concerns the program itself, whose own help then suits it.
  std::vector<CLI::App*> parsed = app.get_subcommands();
  return parsed.empty() ? app : *parsed.back();
}

// Loading the simulated panel drew its screen if it was stale; a mark still there says that
// the screen may show an earlier state.
int Screen(const std::string& folder) {
  // The error_code overloads keep file system failures from throwing: is_regular_file then answers
  // false, and a folder that cannot be examined ends in the message below.
  std::error_code failure;
  std::filesystem::path place = std::filesystem::absolute(common::PathFromUtf8(folder), failure);
  std::filesystem::path screen = place / sim::kScreenFile;
  if (!std::filesystem::is_regular_file(screen, failure))
    return tools::FailWith("there is no " + std::string(sim::kScreenFile) + " in " + folder +
                           ": the simulated panel draws it there when it can write the folder");
  // symlink_status does not follow links, so even a dangling link under the mark's name counts as
  // a mark. A status that cannot be read differs from not_found too, and so gives the same
  // warning.
  if (std::filesystem::symlink_status(place / sim::kStaleScreenFile, failure).type() !=
      std::filesystem::file_type::not_found)
    return tools::FailWith("the simulated panel could not bring " + std::string(sim::kScreenFile) +
                           " in " + folder + " up to date (" + sim::kStaleScreenFile +
                           " is still there): it may show an earlier state");
  std::printf("%s\n", common::Utf8Of(screen).c_str());
  return tools::kExitSuccess;
}

// Works in stages whose order matters: parse, answer help and the usage errors that need no
// library, load and bind the library, then hand the session to the one command parsed. doctor
// comes before a loading failure ends the run, since it reports that failure itself.
int Run(int argc, char** argv) {
  std::vector<std::string> words = tools::Utf8Arguments(argc, argv);
  std::vector<char*> arguments;
  // These pointers lead into the strings of `words`, which must stay alive and unchanged until the
  // parse is done.
  for (std::string& word : words) arguments.push_back(word.data());
  CLI::App app{"Drives the small USB LCD panel through the klav library.", "klavctl"};
  app.set_version_flag("--version", std::string("klavctl ") + KLAV_VERSION_STRING,
                       "print klavctl's version");
  // "/name" is a file on Windows too, as on every other system; commands inherit both.
  app.allow_windows_style_options(false);
  // Commands copy the formatter, help flag, footer and fallthrough from `app` when they are
  // created, so these settings stand before the first add_subcommand.
  app.formatter(tools::HelpFormatter());
  app.set_help_flag("-h,--help", "print this help");
  app.require_subcommand(1);
  app.fallthrough();
  app.footer("Exit status: 0 done, 1 the panel or a file failed, 2 a usage error.");
  bool quiet = false, verbose = false;
  auto* quietFlag = app.add_flag("-q,--quiet", quiet, "print errors only");
  app.add_flag("-v,--verbose", verbose,
               "also print each step the command takes, and the library's answers")
      ->excludes(quietFlag);

  std::string library = kDefaultLibrary, simFolder;
  auto* libraryOption =
      app.add_option("--library", library,
                     std::string("load this library (default ") + kDefaultLibrary + ")")
          ->type_name("PATH");
  // --sim picks the library itself further down, overwriting `library`, so a --library beside it
  // is refused instead of being dropped silently.
  auto* simOption = app.add_option("--sim", simFolder,
                                   std::string("load the simulated panel (") + kSimLibrary +
                                       "), keeping its state and files in DIR")
                        ->type_name("DIR")
                        ->excludes(libraryOption);

  bool json = false;
  auto* list =
      app.add_subcommand("list", "the HID interfaces present, and whether a headset is attached");
  list->add_flag("--json", json, "print one JSON object");
  auto* info = app.add_subcommand(
      "info", "the panel's IDs, names, information word, screen, limits, sync and display mode");
  info->add_flag("--json", json, "print one JSON object");
  auto* dynamic = app.add_subcommand("dynamic", "switch to host-driven dynamic mode");

  int position = 0;
  auto* image = app.add_subcommand("image", "switch to the built-in pictures");
  image->add_option("POSITION", position, "the picture's position, 0 to 7 (default 0)")
      ->check(tools::WholeNumber("POSITION", 0, kMaxPosition));

  int degrees = 0;
  auto* direction =
      app.add_subcommand("direction", "turn the screen, switching to dynamic mode first if needed");
  direction->add_option("DEGREES", degrees, "0, 90, 180 or 270")
      ->required()
      ->check(tools::OneOf(tools::kDirectionWords));

  std::string text;
  auto* message = app.add_subcommand("message", "pass the panel a host message");
  message->add_option("TEXT", text, "up to 46 bytes")
      ->required()
      ->check(
          [](const std::string& value) {
            // size() counts bytes, not letters: with a limit of 46, 24 letters of two UTF-8 bytes
            // each make 48 and are refused. The help texts spell 46 out and have to follow
            // kMaxHostMessage.
            return value.size() > panel::kMaxHostMessage
                       ? "the message is " + tools::Counted(value.size(), "byte") +
                             ", longer than the " + std::to_string(panel::kMaxHostMessage) +
                             " the panel takes"
                       : std::string();
          },
          "up to 46 bytes");

  tools::UploadOptions upload;
  std::string background = "black";
  auto* uploadCommand = app.add_subcommand(
      "upload", "prepare a picture or clip and upload it for the current direction");
  uploadCommand
      ->add_option("FILE", upload.file,
                   "a picture, an animated GIF or any clip ffmpeg reads; - reads standard input")
      ->required();
  std::string fit = "cover";
  uploadCommand
      ->add_option("--fit", fit,
                   "cover: fill and crop the centre (default); contain: the whole picture on the "
                   "background; stretch: scaled to the size each way")
      ->type_name("MODE")
      ->check(tools::OneOf({"cover", "contain", "stretch"}));
  uploadCommand
      ->add_option("--background", background,
                   "what fills the rest and shows through: a name or RRGGBB (default black)")
      ->type_name("COLOUR")
      ->check(
          [](const std::string& value) {
            // This parse only judges the word; its colour is thrown away. The later ParseColour
            // into upload.background relies on this check and ignores its own result.
            media::Rgb ignored;
            return media::ParseColour(value, ignored)
                       ? std::string()
                       : "--background takes a colour name or RRGGBB, not " + value;
          },
          "COLOUR");
  uploadCommand->add_flag("--raw", upload.raw, "send the file byte for byte, as the library would");
  uploadCommand->add_option("--fps", upload.fps, "at most this many frames a second (default 30)")
      ->type_name("N")
      ->check(tools::WholeNumber("--fps", 1, kMaxFps));
  // 0 is a valid start, the clip's beginning, but --duration refuses it: in UploadOptions a
  // duration of 0 means to the clip's end, which is what leaving the option out gives.
  uploadCommand->add_option("--start", upload.start, "a clip from this many seconds in")
      ->check(SecondsCheck("--start", true));
  uploadCommand
      ->add_option("--duration", upload.duration,
                   "this many seconds of a clip (default: to its end)")
      ->check(SecondsCheck("--duration", false));

  auto* demo = app.add_subcommand("demo",
                                  "identify, go dynamic, upload a portrait picture at 0 and "
                                  "a landscape one at 90 degrees");
  // Both objects stay around after the parse to say whether their command was named, and to run it
  // in two parts, before and after the library is loaded.
  auto show = tools::ShowCommand::Add(app);
  auto studio = tools::StudioCommand::Add(app);
  auto* screen = app.add_subcommand(
      "screen", "print the path of the simulated panel's screen.png (with --sim)");
  auto* doctor = app.add_subcommand(
      "doctor", "check, step by step, what driving the panel needs, and say what to do");
  doctor->add_flag("--json", json, "print one JSON object");

  std::string topic;
  auto* help = app.add_subcommand("help", "describe klavctl, or one command");
  help->add_option("COMMAND", topic, "the command to describe");

  // An empty filter answers all the commands, parsed or not. A command added after this loop would
  // miss the group.
  for (CLI::App* command : app.get_subcommands({})) command->group("Commands");
  try {
    app.parse(static_cast<int>(arguments.size()), arguments.data());
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive as exceptions, with the code Success, and app.exit prints
    // their text. The rest get klavctl's own sentence and the usage status in place of CLI11's
    // exit codes.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
    return UsageError(Reached(app), tools::UsageSentence(app, error));
  }
  tools::SetVerbosity(quiet     ? tools::Verbosity::Quiet
                      : verbose ? tools::Verbosity::Verbose
                                : tools::Verbosity::Normal);

  if (help->parsed()) {
    if (topic.empty()) {
      std::printf("%s", tools::HelpText(app).c_str());
      return tools::kExitSuccess;
    }
    CLI::App* described = nullptr;
    for (CLI::App* sub : app.get_subcommands({}))
      if (sub->get_name() == topic) described = sub;
    if (!described) return UsageError(app, tools::UnknownCommandSentence(app, topic));
    std::printf("%s", tools::HelpText(*described).c_str());
    return tools::kExitSuccess;
  }
  // An empty folder would load the real library in the simulated one's place.
  if (simOption->count() > 0 && simFolder.empty())
    return UsageError(app, "--sim needs a folder: give --sim DIR");
  if (screen->parsed() && simFolder.empty())
    return UsageError(*screen, "screen shows the simulated panel's screen: give --sim DIR");
  // A value is the exit status of a command that has ended already; no value means that it goes on
  // to Run once the library is loaded.
  if (show->Parsed())
    if (std::optional<int> ended = show->RunBeforeLibrary()) return *ended;
  // Goes by whether the option was typed, not by its value: --fps 30 equals the default, yet
  // counts as given.
  for (const char* clipOption : {"--fps", "--start", "--duration"})
    if (uploadCommand->count(clipOption) > 0) upload.clipOptions.push_back(clipOption);
  if (studio->Parsed())
    if (std::optional<int> ended = studio->RunBeforeLibrary()) return *ended;
  media::ParseColour(background, upload.background);
  upload.fit = kFits.at(fit);

  if (!simFolder.empty()) {
    library = kSimLibrary;
    // Must precede Load: the simulated panel takes its folder from this variable and may draw its
    // screen while loading.
    tools::SetEnvironment(sim::kFolderVariable, simFolder);
  }
  std::string error;
  tools::Step("loading the library " + library);
  auto loaded = tools::HostLibrary::Load(library, error);
  tools::Exports api;
  std::string missing;
  // A missing export is treated like a failed load: reset() leaves `loaded` empty with `error`
  // set, so a single test covers both and a partly bound `api` is not called.
  if (loaded && !tools::BindExports(*loaded, api, missing)) {
    error = "the library " + library + " has no export " + missing;
    loaded.reset();
  }
  // Goes by the name, so a simulated library given with --library counts as well, as in --library
  // ./klav_sim.dll.
  bool simulated = library.find("klav_sim") != std::string::npos;
  tools::Session session{api, simulated};
  if (doctor->parsed())
    return tools::Doctor({library, loaded ? loaded->File() : "", loaded ? &session : nullptr, error,
                          "", tools::InstalledUdevRule()},
                         json);
  if (!loaded) return tools::FailWith(error);

  // Loaded, the simulated panel has drawn its screen if it was stale.
  if (screen->parsed()) return Screen(simFolder);
  if (list->parsed()) return tools::List(session, json);
  if (info->parsed()) return tools::Info(session, json);
  if (dynamic->parsed()) return tools::Dynamic(session);
  if (image->parsed()) return tools::Image(session, position);
  if (direction->parsed()) return tools::Direction(session, degrees);
  if (message->parsed()) return tools::Message(session, text);
  if (uploadCommand->parsed()) return tools::Upload(session, upload);
  if (demo->parsed()) return tools::Demo(session);
  if (show->Parsed()) return show->Run(session);
  if (studio->Parsed()) return studio->Run(session);
  // require_subcommand(1) makes the parser refuse a line without a command, so this is reached
  // only if a command has no branch above.
  return UsageError(app, "no command given: name one, as in klavctl info");
}

}  // namespace

int main(int argc, char** argv) {
  // No input ends in an uncaught exception: whatever escapes is a failure with a sentence.
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    return tools::FailWith(std::string("klavctl failed: ") + error.what());
  } catch (...) {
    return tools::FailWith("klavctl failed for an unknown reason");
  }
}
