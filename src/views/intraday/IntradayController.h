#pragma once
// The input side of one intraday chart: keys, mouse, the stock it shows and data
// arrivals. Each operation changes only the model, brings it up to date and asks the host
// for a repaint. What concerns every chart of the window (the stock paging, commands and
// the context menu) goes to the host.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/CommandNumbers.h"
#include "views/common/ChartInput.h"
#include "views/intraday/IntradayModel.h"

namespace ostrel {

// What a command changes in every chart: 0 keeps the sub-chart or the side kind.
struct IntradayViewChange {
  IntradayMode mode = IntradayMode::Chart;
  bool keepMode = true;
  int subChart = 0;
  int sideKind = 0;
};
// The change a command asks for; none for a command the intraday window does not know.
std::optional<IntradayViewChange> intradayCommand(int id);

class IntradayHost {
 public:
  virtual ~IntradayHost() = default;
  virtual void requestRepaint() = 0;
  virtual void movePointerToScreenCorner() {}
  // Page Up / Page Down (and the wheel) on a chart: -1 the previous stock, +1 the next.
  virtual void changeStock(int) {}
  virtual void backStock() {}
  virtual void showContextMenu() {}
};

struct IntradayServices {
  IntradayDataProvider* data = nullptr;
  std::function<std::int64_t()> clock;  // the service clock; empty: serviceNow
  QuoteLabelSession* labels = nullptr;  // the session's label colour; null: the chart keeps its own
};

class IntradayController {
 public:
  IntradayController(IntradayModel& model, IntradayServices services, IntradayHost* host)
      : model_(model), services_(std::move(services)), host_(host) {}

  void resize(Rect cell);
  // Shows the stock's day; the cursor and the list start are reset.
  void setStock(StockId id);
  // A value of 0 for subChart or sideKind keeps the current one; a negative subChart
  // asks for the volume alone.
  void setView(IntradayMode mode, int subChart, int sideKind);
  void onDataArrived(StockId stock, SeriesKind kind);

  void keyDown(ChartKey key, KeyModifiers modifiers);
  void mouseWheel(int delta);
  void leftButtonDown(const MouseInput& input);
  void mouseMove(const MouseInput& input);
  void leftDoubleClick(const MouseInput& input);
  void rightButtonUp(const MouseInput& input);
  // Brings the model up to date with the clock and asks for a repaint.
  void changed();

 private:
  void moveCursor(int index, KeyModifiers modifiers);
  void pageList(int direction);
  void clearCursors();
  std::int64_t now() const;
  QuoteLabelSession& labels() { return services_.labels ? *services_.labels : ownLabels_; }

  IntradayModel& model_;
  IntradayServices services_;
  IntradayHost* host_;
  QuoteLabelSession ownLabels_;
};

}  // namespace ostrel
