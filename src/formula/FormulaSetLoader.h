#pragma once
// The formula set as the data store holds it: formula.dat and the library it fills.
#include <string>

#include "formula/FormulaDownload.h"
#include "formula/FormulaLibrary.h"
#include "market/MarketDataStore.h"

namespace ostrel {

class FormulaSetLoader : public MarketWideSet {
 public:
  // An empty path means the data directory's formula.dat.
  explicit FormulaSetLoader(FormulaLibrary& library, std::string path = {});

  // Loads formula.dat and reloads the library with whatever it gave (an empty library
  // when the file is missing or unreadable); false when the file could not be used.
  bool load() override;
  // Downloads a newer set; when one arrives, the library is reloaded with it. False when
  // nothing new arrived or the download failed; the library is then left as it was.
  bool update(DataSource& source) override;

  const FormulaDownload& download() const { return download_; }

 private:
  FormulaLibrary& library_;
  FormulaDownload download_;
};

}  // namespace ostrel
