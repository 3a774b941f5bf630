/*
 * Reads a key file whole, strips trailing CR and LF characters, and hands the rest to
 * setFormulaKey. setFormulaKey rejects anything but 61 printable ASCII characters and keeps the
 * old key.
 */
#include "formula/FormulaKeyFile.h"

#include "formula/FormulaCipher.h"
#include "market/DataFile.h"
#include "platform/FileProblem.h"

namespace ostrel {

bool loadFormulaKeyFile(const std::string& path, std::string& error) {
  const auto bytes = readWholeFile(path);
  if (!bytes) {
    error = "cannot read the formula key file " + path + ": " + readProblem(path, "unreadable");
    return false;
  }
  std::string key(bytes->begin(), bytes->end());
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  if (!setFormulaKey(key)) {
    // The message states the path and the required length, never the bytes read.
    error = path + " does not hold a " + std::to_string(kFormulaKeyLength) + "-character printable ASCII key";
    return false;
  }
  return true;
}

}  // namespace ostrel
