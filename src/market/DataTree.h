#pragma once
// A data folder in the client's file layout: its root and the path of every folder and
// file below it. A plain value, so each owner of a folder holds its own tree (the client
// session, the reference server and its demo market, screening, importing) and nothing
// else spells a data path. Paths are built with "/" and have no trailing separator; a
// per-stock name is made of the id's digits only, so no id reaches outside the root.
#include <string>

#include "market/StockId.h"

namespace ostrel {

class DataTree {
 public:
  // Trailing "/" of root are dropped ("/" itself stays).
  explicit DataTree(std::string root);

  const std::string& root() const { return root_; }

  std::string dayDir() const;   // day
  std::string min5Dir() const;  // min5
  std::string tickDir() const;  // fenbi
  std::string f10Dir() const;   // f10
  std::string diagDir() const;  // Diag
  std::string xdrDir() const;   // Xdr

  std::string codeListPath() const;      // codelist.dat
  std::string quoteTablePath() const;    // reportprice.dat
  std::string financePath() const;       // finance.fin
  std::string blocksPath() const;        // groups.blk
  std::string exRightsPath() const;      // pwr.dat
  std::string indexStatusPath() const;   // indexstatus.dat: kept by the server, never by the client
  std::string userStocksPath() const;    // usrstock.dat
  std::string formulaPath() const;       // formula.dat
  std::string shownFormulaPath() const;  // showformula.dat
  std::string paneLayoutPath() const;    // techwin.conf

  std::string dayFile(StockId id) const;   // day/sh600000.day; "sz" only when bit 24 is set
  std::string min5File(StockId id) const;  // min5/<decimal id>.mn5
  std::string tickFile(StockId id) const;  // fenbi/<decimal id>.fbl
  std::string f10File(StockId id) const;   // f10/<decimal id>.f10
  std::string diagFile(StockId id) const;  // Diag/<decimal id>.dia
  // drawings/<user name's UTF-8 bytes in hex>/<decimal id>.drw: a user's chart drawings of a
  // stock, under a folder name that no user name can lead outside the root.
  std::string drawingFile(const std::string& user, StockId id) const;

  // A path of this tree relative to its root ("day/sh600000.day"), for writers that stage
  // files by their place in the folder.
  std::string relative(const std::string& path) const;

  // Creates the root (with missing parents), then day, f10, fenbi, min5 and Xdr, where
  // missing; Diag is left to its first writer. False when a folder could not be made.
  bool ensureDirectories() const;

  bool operator==(const DataTree&) const = default;

 private:
  std::string under(const char* name) const;

  std::string root_;
};

}  // namespace ostrel
