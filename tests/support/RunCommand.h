#pragma once
// Runs a program of the build as a child process, as a user would from a shell.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ostrel::testing {

struct CommandRun {
  int exitCode = -1;   // -1 when it could not run or did not exit normally
  std::string output;  // standard output (add " 2>&1" to the command line for errors too)
};

inline CommandRun runCommand(const std::string& commandLine) {
  CommandRun run;
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct SplitRun {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// As runCommand, with standard error kept apart from standard output.
inline SplitRun runCommandSplit(const std::string& commandLine) {
  const std::filesystem::path errPath =
      std::filesystem::temp_directory_path() / ("ostrel-run-err-" + std::to_string(getpid()));
  const CommandRun child = runCommand(commandLine + " 2>" + errPath.string());
  SplitRun run{child.exitCode, child.output, {}};
  std::ostringstream err;
  err << std::ifstream(errPath, std::ios::binary).rdbuf();
  run.err = err.str();
  std::filesystem::remove(errPath);
  return run;
}

}  // namespace ostrel::testing
