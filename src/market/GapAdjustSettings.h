#pragma once
// Settings of the gap rule of price adjustment: an opening gap larger than the gap
// percent, on or after the start date, is adjusted like an ex-rights event.
#include <atomic>
#include <cstdint>

#include "platform/ProcessObjects.h"

namespace ostrel {

class GapAdjustSettings {
 public:
  static constexpr int kTeardownRank = teardown_rank::kGapAdjustSettings;
  static constexpr std::int64_t kDefaultPercent = 11;
  static std::int64_t defaultStartDate();  // market-local midnight of 2004-05-10

  static GapAdjustSettings* instance() { return ProcessObject<GapAdjustSettings>::instance(); }
  static void destroy() { ProcessObject<GapAdjustSettings>::destroy(); }

  // A stored value of 0 or -1 means "use the default".
  std::int64_t startDate() const;
  std::int64_t gapPercent() const;
  void setStartDate(std::int64_t unixTime) { startDate_ = unixTime; }
  void setGapPercent(std::int64_t percent) { gapPercent_ = percent; }

 private:
  std::atomic<std::int64_t> startDate_{0};
  std::atomic<std::int64_t> gapPercent_{0};
};

}  // namespace ostrel
