#pragma once
// The stock-pool windows: "技术股票池" with one tab per technical pool (a page created and
// fetched when its tab is first selected, kept afterwards; selecting a tab puts the tab's
// formula on the main chart) and the long / short pool windows. A click on a row with a
// stock code shows that stock.
#include <QWidget>
#include <map>

#include "app/AnalysisWindows.h"
#include "views/lists/StockPoolLists.h"

class QTabBar;
class QTreeWidget;

namespace ostrel {

// One pool page: the list of one pool's reply.
class PoolPage : public QWidget {
 public:
  PoolPage(std::vector<PoolHeader> headers, int codeColumn, FrameSink* sink, QWidget* parent);
  void showRows(std::vector<PoolRow> rows, const std::vector<PoolColumn>* looks = nullptr);
  // The click on a row: kShowStock with its stock unless its code cell is empty.
  void pickRow(int row);
  bool replied() const { return replied_; }
  const std::vector<PoolRow>& rows() const { return rows_; }
  QTreeWidget* list() const { return list_; }

 private:
  int codeColumn_;
  FrameSink* sink_;
  bool replied_ = false;
  std::vector<PoolRow> rows_;
  QTreeWidget* list_ = nullptr;
};

class TechnicalPoolWindow : public QWidget {
 public:
  TechnicalPoolWindow(AnalysisContext context, QWidget* parent);
  ~TechnicalPoolWindow() override;

  // The pool-tab commands; only those of a pool have a page.
  void selectTab(int command);
  int currentCommand() const { return current_; }
  // The page of a tab once it has been selected.
  PoolPage* page(int command) const;
  QTabBar* tabBar() const { return tabs_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  AnalysisContext context_;
  QTabBar* tabs_ = nullptr;
  std::map<int, PoolPage*> pages_;
  int current_ = 0;
};

class LongShortPoolWindow : public QWidget {
 public:
  LongShortPoolWindow(const LongShortPoolKind& kind, AnalysisContext context, QWidget* parent);
  // Fetches the pool afresh.
  void refresh();
  PoolPage* page() const { return page_; }

 private:
  const LongShortPoolKind& kind_;
  AnalysisContext context_;
  PoolPage* page_ = nullptr;
};

}  // namespace ostrel
