// ostrel-cli: the headless tools over the client's own libraries.
#include <cctype>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "platform/ProgramVersion.h"

namespace ostrel::cli {

std::vector<CommandAdder>& commandList() {
  static std::vector<CommandAdder> adders;
  return adders;
}

bool registerCommand(CommandAdder adder) {
  commandList().push_back(adder);
  return true;
}

const std::vector<CommandAdder>& registeredCommands() { return commandList(); }

namespace {

// The help texts in the shape help2man reads, since --help-all makes the manual page: a
// section "*Commands*", in it each command as a heading of its own ("NAME:"), its
// description as a sentence, then its arguments and options one a line.
class ManualFormatter : public CLI::Formatter {
 public:
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_subcommands(app, mode);
    std::string text = "\n*Commands*\n";
    for (const CLI::App* sub : app->get_subcommands({})) text += make_expanded(sub);
    return text;
  }
  std::string make_expanded(const CLI::App* sub) const override {
    std::string description = sub->get_description();
    if (!description.empty()) description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
    std::string text = sub->get_display_name(true) + ":\n  " + description + ".\n\n";
    for (const CLI::Option* option : sub->get_options()) {
      if (option->get_group().empty() || option == sub->get_help_ptr() || option == sub->get_help_all_ptr()) continue;
      text += make_option(option, option->get_positional() && !option->nonpositional());
    }
    return text + "\n";
  }
  // Two blanks at least between an option and its description, which help2man splits at.
  std::string make_option(const CLI::Option* option, bool positional) const override {
    const std::string name = "  " + make_option_name(option, positional) + make_option_opts(option);
    const std::size_t width = get_column_width();
    const std::string gap = name.size() + 2 > width ? "\n" + std::string(width, ' ') : std::string(width - name.size(), ' ');
    return name + gap + make_option_desc(option) + "\n";
  }
};

}  // namespace
}  // namespace ostrel::cli

int main(int argc, char** argv) {
  CLI::App app{"Ostrel command-line tools"};
  app.set_version_flag("--version", ostrel::versionText("ostrel-cli"));
  app.set_help_all_flag("--help-all", "Print the help of every command and exit");
  app.formatter(std::make_shared<ostrel::cli::ManualFormatter>());
  app.require_subcommand(1);
  int exitCode = 0;
  for (auto adder : ostrel::cli::registeredCommands()) adder(app, exitCode);
  // CLI11 would only say that a command is missing.
  if (argc > 1 && argv[1][0] != '-') {
    try {
      app.get_subcommand(std::string(argv[1]));
    } catch (const CLI::OptionNotFound&) {
      std::fprintf(stderr, "ostrel-cli: %s is not a command; run with --help for the list\n", argv[1]);
      return ostrel::cli::kUsageError;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, successfully; anything else is a usage error.
    return app.exit(e) == 0 ? 0 : ostrel::cli::kUsageError;
  }
  return exitCode;
}
