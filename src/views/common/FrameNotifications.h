#pragma once
// The codes that list views and the keyboard wizard send to whoever hosts them in place
// of the main frame, each with one value.
#include <cstdint>

namespace ostrel {

inline constexpr int kSelectFormulaNotification = 4025;  // formula id, onto the main chart
inline constexpr int kQuickCommandNotification = 4026;   // quick command number
inline constexpr int kOpenStockNotification = 4027;      // StockId, shown in the chart
inline constexpr int kShowBlockNotification = 4037;      // block id, shown in the quote table
inline constexpr int kRemoveUserStockCommand = 4142;     // StockId, out of the user's list

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void notifyFrame(int code, std::uint32_t value) = 0;
};

}  // namespace ostrel
