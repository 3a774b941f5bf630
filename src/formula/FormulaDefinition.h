#pragma once
// An indicator formula as the formula set delivers it.
#include <string>
#include <vector>

namespace ostrel {

struct FormulaParameter {
  std::u16string name, min, max, defaultValue;  // as written in the formula set
};

struct FormulaDefinition {
  int id = 0;
  std::u16string name;
  std::u16string displayName;
  std::u16string description;
  int protection = 0;
  int type = 0;
  int drawTarget = 0;  // 1: over the main chart, otherwise an indicator pane
  std::vector<FormulaParameter> parameters;
  std::vector<float> referenceValues;
  std::u16string text;
};

}  // namespace ostrel
