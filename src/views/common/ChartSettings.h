#pragma once
// The chart choices shared by every K-line view: changing the period, the adjustment or
// the pane count in one view changes them for all.
#include <atomic>

#include "market/MarketTypes.h"
#include "platform/ProcessObjects.h"

namespace ostrel {

class ChartSettings {
 public:
  static constexpr int kTeardownRank = teardown_rank::kChartSettings;
  static constexpr int kMaxStoredPanes = 9;

  static ChartSettings* instance() { return ProcessObject<ChartSettings>::instance(); }
  static void destroy() { ProcessObject<ChartSettings>::destroy(); }

  AdjustMode adjustMode() const { return adjustMode_.load(); }
  int paneCount() const { return paneCount_.load(); }
  KPeriod period() const { return period_.load(); }
  void setAdjustMode(AdjustMode mode) { adjustMode_.store(mode); }
  void setPaneCount(int count) { paneCount_.store(count); }
  void setPeriod(KPeriod period) { period_.store(period); }

 private:
  std::atomic<AdjustMode> adjustMode_{AdjustMode::None};
  std::atomic<int> paneCount_{2};
  std::atomic<KPeriod> period_{KPeriod::Day};
};

// The items of context menu 207 and of the menu bar that carry a check mark: a period, window
// count and adjustment as their menu commands.
struct ChartMenuChecks {
  int periodCommand = 0;
  int paneCountCommand = 0;
  int adjustCommand = 0;
};
ChartMenuChecks chartMenuChecks(KPeriod period, int paneCount, AdjustMode adjustMode);
ChartMenuChecks chartMenuChecks(const ChartSettings& settings);

}  // namespace ostrel
