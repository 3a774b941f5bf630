/*
 * Reads the shown-formula list by copying the file's bytes straight into 4-byte ids, so 10 bytes
 * give 2 ids, and writes the vector back the same way.
 */
#include "formula/ShownFormulas.h"

#include <cstring>

#include "market/DataFile.h"

namespace ostrel {

std::vector<std::uint32_t> readShownFormulas(const std::string& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) return kDefaultShownFormulas;
  std::vector<std::uint32_t> ids(bytes->size() / 4);
  if (!ids.empty()) std::memcpy(ids.data(), bytes->data(), ids.size() * 4);
  return ids;
}

bool writeShownFormulas(const std::vector<std::uint32_t>& ids, const std::string& path) {
  return writeWholeFile(path, ids.data(), ids.size() * 4);
}

}  // namespace ostrel
