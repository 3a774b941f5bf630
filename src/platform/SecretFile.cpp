/*
 * Reads only the first line of a password file and drops a trailing CR; an empty file gives an
 * empty string, not nullopt.
 */
#include "platform/SecretFile.h"

#include <fstream>

namespace ostrel {

std::optional<std::string> readSecretFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace ostrel
