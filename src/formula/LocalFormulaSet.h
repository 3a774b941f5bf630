#pragma once
// The formula set of a session without a server (脱机浏览): formula.dat as the last login
// left it, else the default set installed with the program, so that the charts have their
// indicators also in a folder that only ever had data imported into it.
#include <string>

#include "formula/StoredFormulaSet.h"

namespace ostrel {

class LocalFormulaSet : public MarketWideSet {
 public:
  // formulaPath: the folder's formula.dat; defaultSetFolder: a folder of the readable set
  // (default: the built-in data's "formulas").
  explicit LocalFormulaSet(std::string formulaPath, std::string defaultSetFolder = {});
  bool load() override;
  // Nothing is downloaded without a server.
  bool update(DataSource&) override { return false; }

 private:
  StoredFormulaSet stored_;
  std::string defaultSetFolder_;
};

}  // namespace ostrel
