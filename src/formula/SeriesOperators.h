#pragma once
// The element-wise operators of series: +, -, *, /, the comparisons and the logical
// operators, with INVALID in for INVALID out (a division by 0 gives INVALID too).
#include <cstdint>
#include <optional>

#include "formula/ScriptHost.h"
#include "formula/Value.h"

namespace ostrel {

// One side of an element-wise operator: a series, or a scalar repeated on every bar.
struct SeriesOperand {
  const float* data = nullptr;
  std::uint32_t length = 0;
  double scalar = 0;
  bool isSeries = false;

  // Nothing for a scalar without a numeric reading.
  static std::optional<SeriesOperand> of(const Value& v);
};

// Writes a op b into out, bar by bar over out's length; a series shorter than out reads
// as INVALID past its end.
void applySeriesOperator(HostOperator op, const SeriesOperand& a, const SeriesOperand& b, Series out);

}  // namespace ostrel
