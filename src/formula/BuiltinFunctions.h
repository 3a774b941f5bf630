#pragma once
// The built-in indicator functions of the formula language (HHV, MA, EMA, CROSS, ZIG,
// WINNER, ...), added to a function table by exact name with their minimum argument
// counts.
#include "formula/FormulaFunctionTable.h"

namespace ostrel {

void addBuiltinFunctions(FormulaFunctionTable& table);

}  // namespace ostrel
