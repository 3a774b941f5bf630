/*
 * Gives each test its own data directory in the system temporary folder, made with its folders on
 * construction and deleted with all its contents on destruction.
 */
#pragma once
// A fresh data directory for one test, with its folders, removed afterwards.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "market/DataTree.h"

namespace ostrel::testing {

class TempDataRoot {
 public:
  explicit TempDataRoot(const std::string& name) {
    // The process id plus a counter shared by every instance keeps roots apart.
    static std::atomic<int> serial{0};
    root_ = std::filesystem::temp_directory_path() /
            ("ostrel-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(root_);
    tree().ensureDirectories();
  }
  ~TempDataRoot() { std::filesystem::remove_all(root_); }
  const std::filesystem::path& path() const { return root_; }
  DataTree tree() const { return DataTree(root_.string()); }

 private:
  std::filesystem::path root_;
};

}  // namespace ostrel::testing
