#pragma once
// The built-in functions, one shape each: check the arguments, walk the input once, write
// the result. BuiltinFunctions.cpp maps the names to them.
#include "formula/BuiltinSupport.h"

namespace ostrel::builtin {

// Windows over the latest N bars.
bool hhv(FormulaRuntime&, Args, Value&);
bool llv(FormulaRuntime&, Args, Value&);
bool hhvBars(FormulaRuntime&, Args, Value&);
bool llvBars(FormulaRuntime&, Args, Value&);
bool count(FormulaRuntime&, Args, Value&);
bool every(FormulaRuntime&, Args, Value&);
bool sum(FormulaRuntime&, Args, Value&);
bool sumBars(FormulaRuntime&, Args, Value&);

// Averages and statistics.
bool ma(FormulaRuntime&, Args, Value&);
bool ema(FormulaRuntime&, Args, Value&);
bool sma(FormulaRuntime&, Args, Value&);
bool dma(FormulaRuntime&, Args, Value&);
bool stdDev(FormulaRuntime&, Args, Value&);
bool aveDev(FormulaRuntime&, Args, Value&);
bool slope(FormulaRuntime&, Args, Value&);

// Element-wise arithmetic.
bool abs(FormulaRuntime&, Args, Value&);
bool acos(FormulaRuntime&, Args, Value&);
bool asin(FormulaRuntime&, Args, Value&);
bool atan(FormulaRuntime&, Args, Value&);
bool min(FormulaRuntime&, Args, Value&);
bool max(FormulaRuntime&, Args, Value&);
bool reverse(FormulaRuntime&, Args, Value&);
bool rgb(FormulaRuntime&, Args, Value&);
bool barsCount(FormulaRuntime&, Args, Value&);

// Conditions, references and signals.
bool ref(FormulaRuntime&, Args, Value&);
bool notFn(FormulaRuntime&, Args, Value&);
bool ifFn(FormulaRuntime&, Args, Value&);
bool ifn(FormulaRuntime&, Args, Value&);
bool cross(FormulaRuntime&, Args, Value&);
bool upNDay(FormulaRuntime&, Args, Value&);
bool downNDay(FormulaRuntime&, Args, Value&);
bool filter(FormulaRuntime&, Args, Value&);
bool barsLast(FormulaRuntime&, Args, Value&);
bool backSet(FormulaRuntime&, Args, Value&);

// DRAWLINE as a hidden line computes it.
bool drawLine(FormulaRuntime&, Args, Value&);

bool zig(FormulaRuntime&, Args, Value&);
bool winner(FormulaRuntime&, Args, Value&);

}  // namespace ostrel::builtin
