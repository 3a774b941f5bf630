// DRAWLINE on a hidden line: the drawing call becomes a series that alternates between
// the two prices, PRICE2 where a COND2 bar opens a segment and PRICE1 where a later COND1
// bar closes it.
#include "formula/Builtins.h"

namespace ostrel::builtin {
namespace {

constexpr std::size_t kDrawLineArguments = 4;  // COND1, PRICE1, COND2, PRICE2; EXPAND is optional

}  // namespace

// DRAWLINE(COND1, PRICE1, COND2, PRICE2, EXPAND). The bars are visited from the newest
// when EXPAND is non-zero, from the oldest otherwise; a missing EXPAND is 0. A scalar
// argument has its value at every bar; with no series at all the result is as long as
// the data. True is any non-zero value, INVALID included.
bool drawLine(FormulaRuntime& runtime, Args args, Value& out) {
  if (args.size() < kDrawLineArguments) return false;
  const auto cond1 = PerBarValue::of(args[0]), price1 = PerBarValue::of(args[1]);
  const auto cond2 = PerBarValue::of(args[2]), price2 = PerBarValue::of(args[3]);
  if (!cond1 || !price1 || !cond2 || !price2) return false;
  const auto expand = args.size() > kDrawLineArguments ? numberOf(args[kDrawLineArguments]) : 0.0;
  if (!expand) return false;

  std::uint32_t length = runtime.data().barCount();
  for (std::size_t k = 0; k < kDrawLineArguments; ++k) {
    if (args[k].isSeries()) {
      length = args[k].asSeries().length;
      break;
    }
  }
  const Series r = newSeries(runtime, length);
  bool open = false;
  for (std::uint32_t n = 0; n < length; ++n) {
    const std::uint32_t i = *expand != 0 ? length - 1 - n : n;
    if (!open && cond2->at(i) != 0) {
      r.data[i] = price2->at(i);
      open = true;
    } else if (open && cond1->at(i) != 0) {
      r.data[i] = price1->at(i);
      open = false;
    } else {
      r.data[i] = INVALID;
    }
  }
  out = Value::series(r);
  return true;
}

}  // namespace ostrel::builtin
