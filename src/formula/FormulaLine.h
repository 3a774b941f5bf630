#pragma once
// One translated formula statement: the script the engine runs plus what the drawing code
// needs (name, kind, visibility, attributes and the values collected by the last run).
#include <string>
#include <vector>

#include "formula/Value.h"

namespace ostrel {

struct FormulaLine {
  std::u16string name;  // text before the colon; empty without one
  std::u16string kind;  // "Excute", "DRAWBASELINE" or the drawing function called
  int hidden = 0;       // 1 for ":=" statements
  int reserved = 0;
  std::u16string script;
  std::vector<Value> values;              // collected during the last evaluation
  std::vector<std::u16string> attributes;  // COLORRED, LINETHICK2, ...
};

}  // namespace ostrel
