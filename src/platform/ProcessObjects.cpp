/*
 * Keeps one teardown function per rank in a map ordered by rank; registering a rank again replaces
 * its function.
 */
#include "platform/ProcessObjects.h"

#include <algorithm>
#include <map>

namespace ostrel {
namespace {
std::mutex registryMutex;
std::map<int, void (*)()>& registry() {
  static std::map<int, void (*)()> entries;
  return entries;
}
}  // namespace

void registerTeardown(int rank, void (*destroy)()) {
  std::lock_guard lock(registryMutex);
  registry()[rank] = destroy;
}

void destroyProcessObjects() {
  std::map<int, void (*)()> entries;
  {
    std::lock_guard lock(registryMutex);
    // Emptying the map under the lock and calling outside it lets a destroy function register
    // again without deadlock.
    entries.swap(registry());
  }
  for (auto& [rank, destroy] : entries) destroy();
}

}  // namespace ostrel
