#pragma once
// The input side of the K-line chart: keys, mouse, menu commands, stock and data changes.
// Each operation changes only the model, brings it up to date and asks the host for a
// repaint; the host (a window, a test, the render command) answers the requests below.
#include <optional>
#include <string>

#include "views/common/ChartInput.h"
#include "views/kline/KLineModel.h"

namespace ostrel {

// Command numbers of the period, window-count and adjustment menu items.
inline constexpr int kPeriodCommandBase = 4099;     // + period 1..10
inline constexpr int kPaneCountCommandBase = 4149;  // + pane count 0..5
inline constexpr int kAdjustNoneCommand = 4013;
inline constexpr int kAdjustBackwardCommand = 4011;
inline constexpr int kAdjustForwardCommand = 4012;

// The items of context menu 207 that carry a check mark.
struct KLineMenuChecks {
  int periodCommand = 0;
  int paneCountCommand = 0;
  int adjustCommand = 0;
};

class KLineHost {
 public:
  virtual ~KLineHost() = default;
  virtual void requestRepaint() = 0;
  virtual void setPointerShape(PointerShape) {}
  virtual void movePointerToScreenCorner() {}
  virtual void setMouseCapture(bool) {}
  // An empty text hides the tooltip.
  virtual void showTip(const std::string&) {}
  virtual void showContextMenu(const KLineMenuChecks&) {}
  virtual void openUrl(const std::string&) {}
};

class KLineController {
 public:
  KLineController(KLineModel& model, KLineHost* host) : model_(model), host_(host) {}

  // The client rectangle (without the tab bars below it).
  void resize(Rect client);
  void setStock();
  void setPeriod(KPeriod period);
  void setAdjustMode(AdjustMode mode);
  void setPaneCount(int count, int index = -1);
  void setSidePanel(SidePanelKind kind);
  void selectFormula(int id);
  void onDataArrived(StockId stock, SeriesKind kind);
  void savePanes();
  void restorePanes();
  void previousStock();
  void nextStock();
  void backStock();

  void keyDown(ChartKey key, KeyModifiers modifiers);
  void mouseWheel(int delta);
  void leftButtonDown(const MouseInput& input);
  void mouseMove(const MouseInput& input);
  void leftButtonUp(const MouseInput& input);
  void leftDoubleClick(const MouseInput& input);
  void rightButtonUp(const MouseInput& input);
  // A menu command; false when the chart does not handle it.
  bool command(int id);

 private:
  void changed();
  void loadStock();
  void moveCursorBy(int delta, KeyModifiers modifiers);
  void setCursor(int index, KeyModifiers modifiers);
  void leaveCursorMode();
  void finishZoom(Point end);
  void releaseButton(int button);
  std::string markTip(int mark) const;

  KLineModel& model_;
  KLineHost* host_;
  std::optional<bool> shownIndex_;  // whether the side tabs are those of an index; none before the first stock
  std::vector<std::u16string> savedPaneNames_;
  std::u16string savedMainName_;
};

}  // namespace ostrel
