#pragma once
// The navigation panel at the left of the main frame: the tabs "自选股" (the user's
// stocks with code, name and the time each was added), "板块信息" (the sector blocks
// under their headings) and "指标" (the formulas, over the main chart or in a pane). A
// double-click opens the stock, shows the block in the quote table or puts the formula on
// the K-line chart, through the frame.
#include <QTabWidget>

#include "market/MarketDataStore.h"
#include "views/common/FrameNotifications.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ostrel {

class FormulaLibrary;
class UserStockList;

class NavigationPanel : public QTabWidget {
 public:
  static constexpr int kUserStockTab = 0;
  static constexpr int kBlockTab = 1;
  static constexpr int kFormulaTab = 2;
  static constexpr int kWidth = 200;

  // library may be null (no formulas to list).
  NavigationPanel(MarketDataStore& store, UserStockList& users, FormulaLibrary* library, FrameSink* frame,
                  QWidget* parent = nullptr);

  // Each list read again from its source.
  void userListChanged();
  void blocksChanged();
  void formulasChanged();

  QTreeWidget& userStocks() { return *users_; }
  QTreeWidget& blocks() { return *blocks_; }
  QTreeWidget& formulas() { return *formulas_; }
  // What a double-click on the item sends to the frame (code and value); false for an item
  // that opens nothing (a heading).
  static bool itemCommand(const QTreeWidgetItem& item, int& code, std::uint32_t& value);

 private:
  void open(QTreeWidgetItem* item);
  void userStockMenu(const QPoint& at);

  MarketDataStore& store_;
  UserStockList& userList_;
  FormulaLibrary* library_;
  FrameSink* frame_;
  QTreeWidget* users_ = nullptr;
  QTreeWidget* blocks_ = nullptr;
  QTreeWidget* formulas_ = nullptr;
};

}  // namespace ostrel
