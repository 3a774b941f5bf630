#pragma once
// Rescaling of traded bars around ex-rights events so that a chart shows a continuous
// price history. All arithmetic is in 32-bit floats.
#include <cstdint>
#include <vector>

#include "market/Records.h"

namespace ostrel {

struct GapRule {
  std::int64_t startDate;  // gaps of bars before this time are left alone
  float fraction;          // gap percent / 100
};

// The price factor of one event for the previous close: below 1 for ordinary events,
// 1 when the close or the date is unusable.
float adjustmentFactor(float previousClose, const ExRightsRecord& event);

// 后复权: the earliest bars stay as traded, later prices are scaled up.
std::vector<KBar> adjustBackward(const std::vector<KBar>& traded, const std::vector<ExRightsRecord>& events,
                                 const GapRule& gap);

// 前复权: the latest bars stay as traded, earlier prices are scaled down.
std::vector<KBar> adjustForward(const std::vector<KBar>& traded, const std::vector<ExRightsRecord>& events,
                                const GapRule& gap);

}  // namespace ostrel
