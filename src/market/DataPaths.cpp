/*
 * Builds every path of the process-wide data tree from one root, which is the string given to
 * setDataRoot while it is non-empty and defaultDataRoot() otherwise. Each getter reads the root
 * again under a mutex, so a later setDataRoot changes the paths returned after it, not the strings
 * already handed out. Per-stock names use the decimal id, except day files, which take a market
 * prefix and the code in hex. ensureDataDirectories makes the root and the fixed subfolders.
 */
#include "market/DataPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/AppFolders.h"

namespace ostrel {
namespace {

constexpr unsigned kDataDirectoryMode = 0755;
std::mutex rootMutex;
std::string& rootOverride() {
  static std::string root;
  return root;
}

std::string underRoot(const char* name) { return dataRoot() + "/" + name; }

// The whole id is written in decimal, market bits included: id 0x1000001 gives "16777217" followed
// by the extension.
std::string decimalFile(const std::string& dir, StockId id, const char* extension) {
  return dir + "/" + std::to_string(id) + extension;
}

}  // namespace

void setDataRoot(const std::string& directory) {
  std::string root = directory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::lock_guard lock(rootMutex);
  rootOverride() = root;
}

std::string dataRoot() {
  {
    std::lock_guard lock(rootMutex);
    // The override is copied out while the lock is held; the default is computed after the lock is
    // released.
    if (!rootOverride().empty()) return rootOverride();
  }
  return defaultDataRoot();
}

std::string dayDir() { return underRoot("day"); }
std::string f10Dir() { return underRoot("f10"); }
std::string tickDir() { return underRoot("fenbi"); }
std::string min5Dir() { return underRoot("min5"); }
std::string diagDir() { return underRoot("Diag"); }
std::string xdrDir() { return underRoot("Xdr"); }

std::string codeListPath() { return underRoot("codelist.dat"); }
std::string quoteTablePath() { return underRoot("reportprice.dat"); }
std::string financePath() { return underRoot("finance.fin"); }
std::string blocksPath() { return underRoot("groups.blk"); }
std::string userStocksPath() { return underRoot("usrstock.dat"); }
std::string formulaPath() { return underRoot("formula.dat"); }
std::string exRightsPath() { return underRoot("pwr.dat"); }
std::string shownFormulaPath() { return underRoot("showformula.dat"); }
std::string paneLayoutPath() { return underRoot("techwin.conf"); }

std::string dayFile(StockId id) {
  char name[32];
  // The prefix depends on bit 24 alone, and the masked code prints as at least six uppercase hex
  // digits, so code 0x600000 gives "600000".
  std::snprintf(name, sizeof name, "%s%06X%s", (id & 0x1000000) ? "sz" : "sh", id & kCodeMask, ".day");
  return dayDir() + "/" + name;
}

std::string min5File(StockId id) { return decimalFile(min5Dir(), id, ".mn5"); }
std::string tickFile(StockId id) { return decimalFile(tickDir(), id, ".fbl"); }
std::string f10File(StockId id) { return decimalFile(f10Dir(), id, ".f10"); }
std::string diagFile(StockId id) { return decimalFile(diagDir(), id, ".dia"); }

bool ensureDataDirectories() {
  // The root may sit several new folders deep (under $XDG_DATA_HOME); its parents are made too.
  if (!makeDirectories(dataRoot(), kDataDirectoryMode)) return false;
  const std::string directories[] = {dayDir(), f10Dir(), tickDir(), min5Dir(), xdrDir()};
  bool ok = true;
  for (const auto& dir : directories) {
    // An existing entry is skipped and EEXIST also counts as success; a failure does not stop the
    // loop, so every folder is tried.
    if (access(dir.c_str(), F_OK) == 0) continue;
    if (mkdir(dir.c_str(), kDataDirectoryMode) != 0 && errno != EEXIST) ok = false;
  }
  return ok;
}

}  // namespace ostrel
