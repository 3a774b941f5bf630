// ostrel-cli: the headless tools over the client's own libraries.
#include <cstdio>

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

}  // namespace ostrel::cli

int main(int argc, char** argv) {
  CLI::App app{"Ostrel command-line tools"};
  app.set_version_flag("--version", ostrel::versionText("ostrel-cli"));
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
