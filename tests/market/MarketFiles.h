#pragma once
// The files of a data directory by their path inside it, for tests that compare a
// directory before and after a sync or a crash.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "market/DataFile.h"

namespace ostrel::testing {

using MarketFiles = std::map<std::string, std::vector<std::uint8_t>>;

inline MarketFiles readMarketFiles(const std::filesystem::path& root) {
  MarketFiles files;
  if (!std::filesystem::exists(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), root).string()] =
        readWholeFile(entry.path().string()).value_or(std::vector<std::uint8_t>{});
  }
  return files;
}

inline void writeMarketFiles(const std::filesystem::path& root, const MarketFiles& files) {
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  for (const auto& [path, bytes] : files) {
    std::filesystem::create_directories((root / path).parent_path());
    writeWholeFile((root / path).string(), bytes.data(), bytes.size());
  }
}

// Each file of `after` holds the bytes it had in `before` or those of `fresh`, and a file
// absent after was absent before. The paths that break this, with what they hold.
inline std::vector<std::string> filesNeitherOldNorNew(const MarketFiles& before, const MarketFiles& after,
                                                      const MarketFiles& fresh) {
  std::vector<std::string> bad;
  auto same = [](const MarketFiles& files, const std::string& path, const std::vector<std::uint8_t>* bytes) {
    const auto it = files.find(path);
    return it == files.end() ? bytes == nullptr : bytes != nullptr && it->second == *bytes;
  };
  std::map<std::string, bool> paths;
  for (const auto* files : {&before, &after}) {
    for (const auto& [path, bytes] : *files) paths[path] = true;
  }
  for (const auto& [path, unused] : paths) {
    const auto it = after.find(path);
    const std::vector<std::uint8_t>* now = it == after.end() ? nullptr : &it->second;
    if (!same(before, path, now) && !same(fresh, path, now)) {
      bad.push_back(path + (now ? " (" + std::to_string(now->size()) + " bytes)" : " (gone)"));
    }
  }
  return bad;
}

}  // namespace ostrel::testing
