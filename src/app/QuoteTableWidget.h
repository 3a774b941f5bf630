#pragma once
// The window side of the quote table: paints it through the raster canvas, translates
// keys, wheel and mouse into the view's input, shows the category tab row along the
// bottom with the block menu of its "板块" tab, and the context menus. Opening a row (with
// the rows in their shown order as its browse list) and the menu commands go to the frame
// sink.
#include <QWidget>
#include <memory>

#include "market/MarketDataStore.h"
#include "qt/QtCanvasCache.h"
#include "views/table/QuoteTableView.h"

class QTabBar;

namespace ostrel {

class QuoteTableWidget : public QWidget, public QuoteTableHost {
 public:
  static constexpr int kTabBarHeight = 17;
  static constexpr int kBlockTab = 8;

  QuoteTableWidget(MarketDataStore& store, FrameSink* frame, QWidget* parent = nullptr);
  ~QuoteTableWidget() override;

  QuoteTableView& view() { return *view_; }
  QTabBar& tabs() { return *tabs_; }
  // Shows a category (filled unless already shown) with its tab highlighted.
  void showCategory(QuoteCategory category);
  void showCategory(QuoteCategory category, int sortColumn, bool descending);
  // The block menu at the pointer; a chosen block becomes the category.
  void showBlockMenu();

  void requestRepaint() override;
  void notifyFrame(int code, std::uint32_t first, std::uint32_t second = 0) override;
  void setBrowseList(std::vector<StockId> ids) override;
  void showContextMenu(const QuoteMenu& menu) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void syncTab();

  MarketDataStore& store_;
  FrameSink* frame_;
  MarketQuoteSource source_;
  std::unique_ptr<QuoteTableView> view_;
  QTabBar* tabs_ = nullptr;
  QtCanvasCache canvasCache_;
};

}  // namespace ostrel
