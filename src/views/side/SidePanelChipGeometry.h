#pragma once
// What the two K-line chip panels share: the end bar, the bucket width and the mapping of
// a bucket price onto the main chart's drawing area, so that each bucket lies level with
// its price among the candles.
#include <cmath>
#include <optional>

#include "market/Chips.h"
#include "views/side/SidePanel.h"

namespace ostrel::side {

inline constexpr double kChipStepOfRange = 0.003;  // bucket width: 0.3 % of the chart's price range
inline constexpr double kChipScale = 40.0;         // a bucket's line: column width * 40 * its share of the volume
inline constexpr double kChipEpsilon = 0.0001;

struct ChipScene {
  int end = -1;       // the cursor bar, else the last bar
  double step = 0;
  double shares = 0;  // circulating shares, 0 when unknown
  int chartTop = 0;
  int chartBottom = 0;
  double upper = 0;
  double lower = 0;

  bool usable() const { return end >= 0 && upper - lower > 0; }
  int y(std::uint32_t thousandths) const {
    const double p = thousandths / 1000.0;
    return static_cast<int>(chartBottom - (chartBottom - chartTop) * (p - lower) / (upper - lower));
  }
};

inline ChipScene chipScene(const SideChart& chart, const QuoteObject& quote) {
  ChipScene scene;
  const int count = static_cast<int>(chart.bars.size());
  if (count == 0) return scene;
  scene.end = chart.cursorIndex >= 0 && chart.cursorIndex < count ? chart.cursorIndex : count - 1;
  scene.step = (chart.upper - chart.lower) * kChipStepOfRange;
  scene.shares = quote.finance ? chipShares(quote.finance->floatAt(FinanceRecord::kCirculatingShares)) : 0.0;
  scene.chartTop = chart.chartTop;
  scene.chartBottom = chart.chartBottom;
  scene.upper = chart.upper;
  scene.lower = chart.lower;
  return scene;
}

// A distribution worth drawing: computed, with non-negative extremes and some volume.
inline bool drawable(const std::optional<ChipDistribution>& chips) {
  return chips && chips->minVolume >= 0 && chips->maxVolume >= kChipEpsilon && chips->totalVolume >= kChipEpsilon;
}

}  // namespace ostrel::side
