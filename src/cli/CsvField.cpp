/*
 * Quotes a CSV field only when needed, doubling each inner quote: a"b becomes "a""b".
 */
#include "cli/CsvField.h"

namespace ostrel::cli {

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace ostrel::cli
