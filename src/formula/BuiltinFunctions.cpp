#include "formula/BuiltinFunctions.h"

#include "formula/Builtins.h"

namespace ostrel {
namespace {

// Known by name but never handled, so a formula calling it fails with "Undefined".
bool neverHandled(FormulaRuntime&, std::span<const Value>, Value&) { return false; }

struct BuiltinEntry {
  const char16_t* name;
  std::size_t minimumArguments;
  FormulaFunctionBody body;
};

// Where a series is passed for a number, the window functions HHV, LLV, MA, COUNT, EVERY
// and SUM read the period at each bar, REF reads its offset and DMA its weight at each
// bar; every other function fails the call ("Undefined").
constexpr BuiltinEntry kBuiltins[] = {
    {u"HHV", 2, builtin::hhv},          {u"RGB", 3, builtin::rgb},
    {u"LLV", 2, builtin::llv},          {u"REF", 2, builtin::ref},
    {u"EMA", 2, builtin::ema},          {u"EXPMA", 2, builtin::ema},
    {u"EXPMEMA", 2, builtin::ema},      {u"MA", 2, builtin::ma},
    {u"SMA", 3, builtin::sma},          {u"STD", 2, builtin::stdDev},
    {u"AVEDEV", 2, builtin::aveDev},    {u"ABS", 1, builtin::abs},
    {u"ACOS", 1, builtin::acos},        {u"ASIN", 1, builtin::asin},
    {u"ATAN", 1, builtin::atan},        {u"SUM", 2, builtin::sum},
    {u"MIN", 2, builtin::min},          {u"MAX", 2, builtin::max},
    {u"NOT", 1, builtin::notFn},        {u"IF", 3, builtin::ifFn},
    {u"IFF", 3, builtin::ifFn},         {u"IFN", 3, builtin::ifn},
    {u"CROSS", 2, builtin::cross},      {u"UPNDAY", 2, builtin::upNDay},
    {u"DOWNNDAY", 2, builtin::downNDay}, {u"FILTER", 2, builtin::filter},
    {u"COUNT", 2, builtin::count},      {u"REVERSE", 1, builtin::reverse},
    {u"BARSLAST", 1, builtin::barsLast}, {u"HHVBARS", 2, builtin::hhvBars},
    {u"LLVBARS", 2, builtin::llvBars},  {u"BARSCOUNT", 1, builtin::barsCount},
    {u"CURRBARSCOUNT", 0, neverHandled}, {u"SUMBARS", 2, builtin::sumBars},
    {u"BACKSET", 2, builtin::backSet},  {u"DMA", 2, builtin::dma},
    {u"ZIG", 2, builtin::zig},          {u"WINNER", 1, builtin::winner},
    {u"EVERY", 2, builtin::every},      {u"SLOPE", 2, builtin::slope},
};

// WINNER reads CAPITAL from the variable map, which a formula may assign; every other
// built-in depends on its arguments and the bars alone.
bool dependsOnArgumentsOnly(const BuiltinEntry& entry) { return entry.body != builtin::winner; }

}  // namespace

void addBuiltinFunctions(FormulaFunctionTable& table) {
  for (const auto& entry : kBuiltins)
    table.add(entry.name, entry.minimumArguments, entry.body, dependsOnArgumentsOnly(entry));
  // On a drawn line DRAWLINE stays a drawing call that collects its arguments.
  table.addHiddenLineFunction(u"DRAWLINE", builtin::drawLine);
}

}  // namespace ostrel
