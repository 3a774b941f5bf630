#pragma once
// Where views, list windows and the keyboard wizard send their notifications: the main
// frame, or whoever hosts them in its place. The codes are those of `notification`.
#include <cstdint>
#include <vector>

#include "market/StockId.h"
#include "platform/CommandNumbers.h"

namespace ostrel {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void notifyFrame(int code, std::uint32_t first, std::uint32_t second = 0) = 0;
  // The list, in its shown order, that the stock of the next open notification comes
  // from: paging through stocks in the charts walks it. Sent just before that notification.
  virtual void setBrowseList(std::vector<StockId>) {}
};

}  // namespace ostrel
