#pragma once
// The figures of a run of bars, as a user selects one on a chart: its dates, the price move
// from the close before it, the extremes, the volume and amount, and how many bars rose or
// fell. Volumes are in lots of 100 shares and amounts in thousands of yuan, as the bars
// hold them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "market/Records.h"

namespace ostrel {

struct IntervalStats {
  std::int32_t firstTime = 0;
  std::int32_t lastTime = 0;
  int barCount = 0;
  double open = 0;       // of the first bar
  double high = 0;
  double low = 0;
  double close = 0;      // of the last bar
  double reference = 0;  // the close before the first bar; the first bar's open for the oldest
  double change = 0;     // close - reference
  double changePercent = 0;
  double amplitudePercent = 0;  // (high - low) / reference
  double volume = 0;            // lots
  double amount = 0;            // thousands of yuan
  double averagePrice = 0;      // amount / volume in yuan a share; 0 without volume
  std::optional<double> turnoverPercent;  // when the circulating shares are known
  int upBars = 0;    // closed above the close before
  int downBars = 0;  // closed below it
};

// The figures of bars first..last (either order); nullopt when the range holds no bar.
// circulatingShares is in 10 000 shares, 0 when unknown.
std::optional<IntervalStats> intervalStats(const std::vector<KBar>& bars, int first, int last, double circulatingShares);

// The figures as lines of "caption value", for the chart's panel and the command line;
// minute: the times carry the time of day.
std::vector<std::string> intervalStatsLines(const IntervalStats& stats, bool minute);

}  // namespace ostrel
