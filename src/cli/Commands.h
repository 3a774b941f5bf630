#pragma once
// The subcommands of ostrel-cli. Each command file registers a function that adds its
// subcommand to the application and sets the exit code when it runs.
#include <CLI/CLI.hpp>

#include <vector>

namespace ostrel::cli {

// Exit codes of every command: 0 done, 1 failed (a file, an address or the data), 2 the
// command line is wrong.
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

using CommandAdder = void (*)(CLI::App& app, int& exitCode);

// Called from a static initialiser in each command file; returns true.
bool registerCommand(CommandAdder adder);
const std::vector<CommandAdder>& registeredCommands();

}  // namespace ostrel::cli
