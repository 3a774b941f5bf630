#pragma once
// The data directory tree below the data root: defaultDataRoot() (program directory +
// "hqdata", or the XDG data folder), or the directory given with --data-dir. Paths are
// built with "/" and returned without a trailing separator.
#include <string>

#include "market/StockId.h"
#include "platform/AppFolders.h"

namespace ostrel {

// Overrides the data root for the rest of the run ("" returns to the default).
void setDataRoot(const std::string& directory);
std::string dataRoot();

std::string dayDir();
std::string f10Dir();
std::string tickDir();
std::string min5Dir();
std::string diagDir();
std::string xdrDir();

std::string codeListPath();
std::string quoteTablePath();
std::string financePath();
std::string blocksPath();
std::string userStocksPath();
std::string formulaPath();
std::string exRightsPath();
std::string shownFormulaPath();
std::string paneLayoutPath();

std::string dayFile(StockId id);   // day/sh600000.day; "sz" only when bit 24 is set
std::string min5File(StockId id);  // min5/<decimal id>.mn5
std::string tickFile(StockId id);  // fenbi/<decimal id>.fbl
std::string f10File(StockId id);   // f10/<decimal id>.f10
std::string diagFile(StockId id);  // Diag/<decimal id>.dia

// Creates hqdata, day, f10, fenbi, min5 and Xdr (in that order) where missing; Diag is
// left to its first writer. False when a directory could not be made.
bool ensureDataDirectories();

}  // namespace ostrel
