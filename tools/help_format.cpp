#include "tools/help_format.h"

namespace tools {

namespace {

constexpr char kProgram[] = "klavctl";

class Formatter : public CLI::Formatter {
 public:
  // A value's name alone: "--fit MODE", not "--fit TEXT:{cover,contain,stretch}"; a positional
  // argument is named by itself. Defaults and choices are the description's to give.
  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_positional() || option->get_type_size() == 0) return {};
    std::string type = option->get_type_name();
    return " " + type.substr(0, type.find(':'));
  }
};

bool IsProgram(const CLI::App& command) {
  return command.get_parent() == nullptr;
}

}  // namespace

std::shared_ptr<CLI::Formatter> HelpFormatter() {
  auto formatter = std::make_shared<Formatter>();
  formatter->column_width(24);
  formatter->label("SUBCOMMAND", "COMMAND");
  formatter->label("SUBCOMMANDS", "COMMAND");
  formatter->label("Subcommands", "Commands");
  formatter->label("Positionals", "Arguments");
  return formatter;
}

std::string HelpText(const CLI::App& command) {
  std::string name =
      IsProgram(command) ? kProgram : std::string(kProgram) + " " + command.get_name();
  return command.get_formatter()->make_help(&command, name, CLI::AppFormatMode::Normal);
}

std::string SeeHelp(const CLI::App& command) {
  return IsProgram(command) ? std::string("see: ") + kProgram + " help"
                            : std::string("see: ") + kProgram + " help " + command.get_name();
}

}  // namespace tools
