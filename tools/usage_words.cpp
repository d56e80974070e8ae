#include "tools/usage_words.h"

#include <cerrno>
#include <cstdlib>

#include "tools/messages.h"
#include "tools/nearest_names.h"

namespace tools {

namespace {

// " did you mean 'a' or 'b'?", or nothing when no name is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
  std::vector<std::string> nearest = nearestNames(word, names);
  for (std::string& name : nearest) name = "'" + name + "'";
  return nearest.empty() ? "" : "; did you mean " + Listed(nearest, " or ") + "?";
}

bool IsOption(const std::string& word) {
  return word.size() > 1 && word[0] == '-';
}

// A command's option names, with those of klavctl itself that it inherits.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::App* app = &command; app; app = app->get_parent())
    for (const CLI::Option* option : app->get_options()) {
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
  return names;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// The command whose option a word given before any command names.
std::string CommandWithOption(const CLI::App& app, const std::string& word) {
  for (const CLI::App* command : app.get_subcommands({}))
    for (const CLI::Option* option : command->get_options())
      if (option->check_name(word)) return command->get_name();
  return {};
}

std::string ExtrasSentence(const CLI::App& app, const CLI::App& reached) {
  bool commandGiven = &reached != &app;
  std::vector<std::string> extras = reached.remaining();
  if (extras.empty()) extras = app.remaining();
  for (const std::string& word : extras) {
    std::string name = word.substr(0, word.find('='));
    if (!IsOption(name)) return "'" + word + "' is one word too many for " + reached.get_name();
    // Options klavctl does not take before a command, though a command takes them.
    if (std::string owner = CommandWithOption(app, name); !owner.empty())
      return name + " is not expected before the command: it is an option of " + owner +
             " (klavctl " + owner + " " + name + " ...)";
    return "there is no option '" + name + "'" +
           (commandGiven ? " for " + reached.get_name() : "") +
           DidYouMean(name, OptionNames(reached));
  }
  return "there are words klavctl does not expect";
}

// The word given where the command belongs, when it names no command: the parser would only
// say that a command is required. A word right after an unknown option may be that option's
// value, so it is passed over.
std::string UnknownCommand(const CLI::App& app) {
  bool afterOption = false;
  for (const std::string& word : app.remaining()) {
    bool option = IsOption(word);
    if (!option && !afterOption) return word;
    afterOption = option && word.find('=') == std::string::npos;
  }
  return {};
}

}  // namespace

CLI::Validator WholeNumber(const std::string& name, long long low, std::optional<long long> high) {
  std::string wanted = name + " takes a whole number from " + std::to_string(low) +
                       (high ? " to " + std::to_string(*high) : std::string(" up"));
  return CLI::Validator(
      [=](const std::string& value) {
        char* end = nullptr;
        errno = 0;
        long long number = std::strtoll(value.c_str(), &end, 10);
        bool ok = !value.empty() && *end == '\0' && errno == 0 && number >= low &&
                  (!high || number <= *high);
        return ok ? std::string() : wanted + ", not " + value;
      },
      "N");
}

CLI::Validator OneOf(const std::vector<std::string>& words) {
  return CLI::Validator(
      [=](const std::string& value) {
        for (const std::string& word : words)
          if (value == word) return std::string();
        return value + " is not one of " + Listed(words, ", ");
      },
      "WORD");
}

std::string UnknownCommandSentence(const CLI::App& app, const std::string& word) {
  return "there is no command '" + word + "'" + DidYouMean(word, CommandNames(app));
}

std::string UsageSentence(const CLI::App& app, const CLI::ParseError& error) {
  std::vector<CLI::App*> parsed = app.get_subcommands();
  const CLI::App& reached = parsed.empty() ? app : *parsed.back();
  std::string text = error.what();
  if (parsed.empty()) {
    if (std::string word = UnknownCommand(app); !word.empty())
      return UnknownCommandSentence(app, word);
    if (dynamic_cast<const CLI::RequiredError*>(&error))
      return "no command given: name one, as in klavctl info";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) return ExtrasSentence(app, reached);
  // A check's own sentence names what it wants; the parser put the option's name before it.
  std::size_t colon = text.find(": ");
  if (colon == std::string::npos) return text;
  if (dynamic_cast<const CLI::ValidationError*>(&error)) return text.substr(colon + 2);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error))
    return text.substr(0, colon) + " needs a value";
  return text;
}

}  // namespace tools
