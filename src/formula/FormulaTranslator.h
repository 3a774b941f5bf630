#pragma once
// Rewrites formula text into script statements, one FormulaLine per statement.
#include <string>
#include <string_view>
#include <vector>

#include "formula/FormulaLine.h"

namespace ostrel {

class FormulaTranslator {
 public:
  FormulaTranslator();
  // Appends one line per statement; false when the text holds no statement.
  bool parseFormula(std::u16string_view text, std::vector<FormulaLine>& lines) const;
  // Whether a statement's text contains any statement at all.
  static bool hasStatement(std::u16string_view text);
  // The functions whose name becomes a line's kind.
  const std::vector<std::u16string>& drawingNames() const { return drawingNames_; }

 private:
  FormulaLine translate(std::u16string statement) const;
  std::vector<std::u16string> drawingNames_;
};

}  // namespace ostrel
