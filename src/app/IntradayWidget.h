#pragma once
// The window side of the intraday charts: one, two, four, six or nine IntradayViews in
// their cells, painted through the raster canvas, with the sub-chart tab bar and the side
// tab bar along the bottom while it holds one chart in chart mode. Keys go to the chart
// last clicked; the stock paging, the data and the commands it does not know go to its
// owner through the callbacks.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "qt/QtCanvasCache.h"
#include "views/intraday/IntradayView.h"

class QTabBar;

namespace ostrel {

class IntradayWidget : public QWidget, public IntradayHost {
 public:
  static constexpr int kTabBarHeight = 17;

  IntradayWidget(IntradayServices services, QWidget* parent = nullptr);
  ~IntradayWidget() override;

  // 1, 2, 4, 6 or 9 charts; other counts are ignored. One chart keeps the mode and the
  // sub-chart and shows the tick column; several show charts without sub-chart or column.
  void setLayout(int count);
  int viewCount() const { return static_cast<int>(views_.size()); }
  IntradayView& view(int i) { return *views_[i]; }
  // The stocks of the charts, in cell order (missing ones repeat the last).
  void setStocks(const std::vector<StockId>& ids);
  // Applied to every chart; 0 keeps the sub-chart or the side kind. The tab bars follow.
  void setView(IntradayMode mode, int subChart, int sideKind);
  // A command of the intraday window; false when it is not one.
  bool command(int id);
  void onDataArrived(StockId stock, SeriesKind kind);
  // The side tab bar: the side panels of intradaySideTabs for the first chart's stock.
  QTabBar& sideTabs() { return *sideTabs_; }
  // The client of the charts, without the tab bars.
  Rect chartsClient() const;
  // Paints every chart over the widget's client as paintEvent does.
  void paintCharts(Canvas& canvas) const;

  std::function<void(int)> onChangeStock;  // -1 previous, +1 next
  std::function<void()> onBackStock;
  std::function<void(int)> onUnhandledCommand;

  void requestRepaint() override;
  void movePointerToScreenCorner() override;
  void changeStock(int delta) override;
  void backStock() override;
  void showContextMenu() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void layoutCells();
  void syncTabBars();
  void rebuildSideTabs(StockId stock);
  int viewAt(QPoint p) const;

  IntradayServices services_;
  std::vector<std::unique_ptr<IntradayView>> views_;
  std::vector<StockId> stocks_;
  int active_ = 0;
  QTabBar* subTabs_ = nullptr;
  QTabBar* sideTabs_ = nullptr;
  std::vector<int> sideKinds_;  // the kind of each side tab
  bool sideTabsForIndex_ = false;
  bool syncing_ = false;  // the tab bars are being set from the charts
  QtCanvasCache canvasCache_;
};

}  // namespace ostrel
