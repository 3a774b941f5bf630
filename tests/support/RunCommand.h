#pragma once
// Runs a program of the build as a child process, as a user would from a shell.
#include <sys/wait.h>

#include <array>
#include <cstdio>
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

}  // namespace ostrel::testing
