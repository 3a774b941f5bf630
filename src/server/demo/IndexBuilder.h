#pragma once
// Builds an index from its members as they are generated: each day the index moves by
// the float-value-weighted change of its members from their reference prices; its volume
// and amount are the members' sums.
#include <cstdint>
#include <vector>

#include "server/demo/PriceModel.h"
#include "server/demo/StockUniverse.h"

namespace ostrel::demo {

class IndexBuilder {
 public:
  IndexBuilder(const IndexProfile& profile, std::size_t dayCount);

  void addMember(const SeriesHistory& member);
  // The index's own history over the given trading days.
  SeriesHistory finish(const std::vector<std::int64_t>& days) const;

 private:
  struct DaySums {
    double weight = 0, open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
  };
  struct PointSums {
    std::vector<double> price, volume, amount;
  };
  IndexProfile profile_;
  std::vector<DaySums> days_;
  std::vector<PointSums> recent_;  // minute points of the recent days before the session
  PointSums session_;
};

}  // namespace ostrel::demo
