/*
 * Builds the paths of one data folder from the root that each DataTree value holds, so trees with
 * different roots work side by side without shared state. Every folder and file path is the root
 * joined by "/" to a fixed name. Per-stock files add the id, and drawing files add the user name
 * in hex. relative() maps such a path back to a name inside the root, and ensureDirectories()
 * makes the fixed folders.
 */
#include "market/DataTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/AppFolders.h"

namespace ostrel {
namespace {

constexpr unsigned kDirectoryMode = 0755;
constexpr StockId kShenzhenBit = 0x1000000;

// Decimal id with the market bits included: 0x1000001 gives "16777217.mn5" under min5.
std::string decimalFile(const std::string& dir, StockId id, const char* extension) {
  return dir + "/" + std::to_string(id) + extension;
}

}  // namespace

DataTree::DataTree(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string DataTree::under(const char* name) const { return root_ + "/" + name; }

std::string DataTree::dayDir() const { return under("day"); }
std::string DataTree::min5Dir() const { return under("min5"); }
std::string DataTree::tickDir() const { return under("fenbi"); }
std::string DataTree::f10Dir() const { return under("f10"); }
std::string DataTree::diagDir() const { return under("Diag"); }
std::string DataTree::xdrDir() const { return under("Xdr"); }

std::string DataTree::codeListPath() const { return under("codelist.dat"); }
std::string DataTree::quoteTablePath() const { return under("reportprice.dat"); }
std::string DataTree::financePath() const { return under("finance.fin"); }
std::string DataTree::blocksPath() const { return under("groups.blk"); }
std::string DataTree::exRightsPath() const { return under("pwr.dat"); }
std::string DataTree::indexStatusPath() const { return under("indexstatus.dat"); }
std::string DataTree::userStocksPath() const { return under("usrstock.dat"); }
std::string DataTree::formulaPath() const { return under("formula.dat"); }
std::string DataTree::shownFormulaPath() const { return under("showformula.dat"); }
std::string DataTree::paneLayoutPath() const { return under("techwin.conf"); }

std::string DataTree::dayFile(StockId id) const {
  char name[32];
  // Only bit 24 picks "sz". The masked code prints as at least six uppercase hex digits.
  std::snprintf(name, sizeof name, "%s%06X.day", (id & kShenzhenBit) ? "sz" : "sh", id & kCodeMask);
  return dayDir() + "/" + name;
}

std::string DataTree::min5File(StockId id) const { return decimalFile(min5Dir(), id, ".mn5"); }
std::string DataTree::tickFile(StockId id) const { return decimalFile(tickDir(), id, ".fbl"); }
std::string DataTree::f10File(StockId id) const { return decimalFile(f10Dir(), id, ".f10"); }
std::string DataTree::diagFile(StockId id) const { return decimalFile(diagDir(), id, ".dia"); }

std::string DataTree::drawingFile(const std::string& user, StockId id) const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string folder;
  // Each byte becomes two lowercase hex digits, high nibble first, so "ab" gives folder "6162";
  // only 0-9 and a-f reach the path.
  for (unsigned char c : user) {
    folder += kHex[c >> 4];
    folder += kHex[c & 15];
  }
  // An empty name maps to "_", so the path never gets an empty folder segment.
  if (folder.empty()) folder = "_";
  return decimalFile(under("drawings") + "/" + folder, id, ".drw");
}

std::string DataTree::relative(const std::string& path) const {
  // The prefix ends in "/", so root "/data" turns "/data/day/x" into "day/x" but leaves
  // "/database/x" as it is. A root of "/" is already its own prefix. A path outside the root comes
  // back unchanged.
  const std::string prefix = root_ == "/" ? root_ : root_ + "/";
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

bool DataTree::ensureDirectories() const {
  // The root may sit several new folders deep (under $XDG_DATA_HOME); its parents are made too.
  if (!makeDirectories(root_, kDirectoryMode)) return false;
  bool ok = true;
  // Missing folders are made one at a time. A failure does not stop the loop, so ok reports
  // whether any of the five could not be made.
  for (const std::string& dir : {dayDir(), f10Dir(), tickDir(), min5Dir(), xdrDir()}) {
    if (access(dir.c_str(), F_OK) == 0) continue;
    if (mkdir(dir.c_str(), kDirectoryMode) != 0 && errno != EEXIST) ok = false;
  }
  return ok;
}

}  // namespace ostrel
