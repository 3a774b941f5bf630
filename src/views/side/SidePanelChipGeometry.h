#pragma once
// What the two K-line chip panels share: the bucket width, the line scale and the windows
// of the cost layers.
#include <optional>

#include "market/Chips.h"
#include "views/side/SidePanel.h"

namespace ostrel::side {

inline constexpr double kChipStepOfRange = 0.003;  // bucket width: 0.3 % of the chart's price range
inline constexpr double kChipScale = 40.0;         // a bucket's line: column width * 40 * its share of the volume
inline constexpr double kChipEpsilon = 0.0001;
// The 势 panel's layers: the distributions as they stood this many bars before the end bar.
inline constexpr int kCostLayerBacks[kCostLayerCount] = {5, 10, 20, 30, 60};

// A distribution worth drawing: computed, with non-negative extremes and some volume.
inline bool drawable(const std::optional<ChipDistribution>& chips) {
  return chips && chips->minVolume >= 0 && chips->maxVolume >= kChipEpsilon && chips->totalVolume >= kChipEpsilon;
}

}  // namespace ostrel::side
