#pragma once
// The window side of the K-line view: paints it through the raster canvas, translates
// keys and mouse into the view's input, shows context menu 207, the tooltip and the two
// tab bars along the bottom (frequently used indicators on the left, side panels on the
// right).
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt/QtCanvasCache.h"
#include "views/common/FrameNotifications.h"
#include "views/kline/KLineView.h"
#include "views/side/SidePanelTabs.h"

class QTabBar;

namespace ostrel {

class SectorListWidget;

class KLineWidget : public QWidget, public KLineHost {
 public:
  static constexpr int kTabBarHeight = 17;

  KLineWidget(KLineServices services, QWidget* parent = nullptr);
  ~KLineWidget() override;

  KLineView& view() { return *view_; }
  // Where the sector list sends its double-clicked block (notification kShowBlock).
  void setFrameSink(FrameSink* frame);
  SectorListWidget& sectorList() { return *sectorList_; }
  QTabBar& sideTabs() { return *sideTabs_; }
  // Rebuilds the indicator tabs from showformula.dat and the formula library.
  void rebuildIndicatorTabs();
  // The "设置" tab: the settings dialog of the indicator tabs, modal; the tabs are rebuilt
  // from the file when it closes.
  void openIndicatorTabSettings();

  void requestRepaint() override;
  void setPointerShape(PointerShape shape) override;
  void movePointerToScreenCorner() override;
  void setMouseCapture(bool) override {}
  void showTip(const std::string& text) override;
  void showContextMenu(const ChartMenuChecks& checks) override;
  void openUrl(const std::string& url) override;
  void showDrawingMenu() override;
  std::optional<std::string> askNoteText() override;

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
  void layoutTabBars();
  Rect viewClient() const;
  // The side tabs and the sector list in step with the model: the tab list of an index or
  // a stock with the model's kind selected, the list shown over the sector panel only.
  void syncSideColumn();

  KLineServices services_;
  std::unique_ptr<KLineView> view_;
  QTabBar* indicatorTabs_ = nullptr;
  QTabBar* sideTabs_ = nullptr;
  std::vector<SideTab> sideTabList_;
  SectorListWidget* sectorList_ = nullptr;
  std::vector<int> indicatorIds_;  // formula id per tab after "设置"
  QtCanvasCache canvasCache_;      // fonts and text layouts kept from paint to paint
};

}  // namespace ostrel
