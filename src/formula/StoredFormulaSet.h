#pragma once
// The formula set as the data store keeps it: formula.dat loaded or downloaded, and each
// new set handed to the process-wide formula library.
#include "formula/FormulaDownload.h"
#include "market/MarketDataStore.h"

namespace ostrel {

class StoredFormulaSet : public MarketWideSet {
 public:
  // path: the data folder's formula.dat.
  explicit StoredFormulaSet(std::string path) : download_(std::move(path)) {}

  bool load() override;
  bool update(DataSource& source) override;

 private:
  FormulaDownload download_;
};

}  // namespace ostrel
