/*
 * Finds the running executable's directory from the /proc/self/exe link, keeping the trailing
 * slash.
 */
#include "platform/ProgramDirectory.h"

#include <unistd.h>

#include <climits>

namespace ostrel {

std::string directoryOfPath(const std::string& path) {
  // "/usr/bin/tool" gives "/usr/bin/"; "tool" gives "".
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

std::string programDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return directoryOfPath(std::string(buffer, static_cast<size_t>(n)));
}

}  // namespace ostrel
