#pragma once
// A fresh data directory for one test, removed afterwards.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "market/DataPaths.h"

namespace ostrel::testing {

class TempDataRoot {
 public:
  explicit TempDataRoot(const std::string& name) {
    static std::atomic<int> serial{0};
    root_ = std::filesystem::temp_directory_path() /
            ("ostrel-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(root_);
    setDataRoot(root_.string());
    ensureDataDirectories();
  }
  ~TempDataRoot() {
    setDataRoot("");
    std::filesystem::remove_all(root_);
  }
  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace ostrel::testing
