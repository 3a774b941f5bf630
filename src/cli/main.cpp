// ostrel-cli: the headless tools over the client's own libraries.
#include "cli/Commands.h"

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
  app.require_subcommand(1);
  int exitCode = 0;
  for (auto adder : ostrel::cli::registeredCommands()) adder(app, exitCode);
  CLI11_PARSE(app, argc, argv);
  return exitCode;
}
