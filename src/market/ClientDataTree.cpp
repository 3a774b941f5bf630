/*
 * Keeps a chosen data root behind a mutex; clientDataTree copies it under the lock and falls back
 * to defaultDataRoot when it is empty.
 */
#include "market/ClientDataTree.h"

#include <mutex>

#include "platform/AppFolders.h"

namespace ostrel {
namespace {

std::mutex rootMutex;
std::string& chosenRoot() {
  static std::string root;
  return root;
}

}  // namespace

DataTree clientDataTree() {
  {
    std::lock_guard lock(rootMutex);
    if (!chosenRoot().empty()) return DataTree(chosenRoot());
  }
  return DataTree(defaultDataRoot());
}

void setClientDataRoot(const std::string& root) {
  std::lock_guard lock(rootMutex);
  chosenRoot() = root;
}

}  // namespace ostrel
