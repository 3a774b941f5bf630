#pragma once
// The ranking list window "统计信息": the title of the list, the list with its numbered rows
// and highlighted ranking column, the three market buttons and "确定". It fetches its list
// when it opens; a click on a column header re-sorts, a double click on a row shows the
// row's stock.
#include <QDialog>
#include <memory>

#include "app/AnalysisWindows.h"
#include "views/lists/RankingTable.h"

class QLabel;
class QRadioButton;
class QTreeWidget;

namespace ostrel {

class RankingWindow : public QDialog {
 public:
  RankingWindow(const RankingList& ranking, AnalysisContext context, QWidget* parent = nullptr);

  // Starts the fetch; the list fills when the reply arrives.
  void fetch();
  // Fills the list from a reply (the fetch's outcome).
  void showReply(bool fetched, const std::string& body);
  bool replied() const { return replied_; }

  // The market buttons (1015, 1016, 1017).
  void chooseFilter(MarketFilter filter);

  int command() const { return table_.ranking().command; }
  const RankingTable& table() const { return table_; }
  QTreeWidget* list() const { return list_; }
  QLabel* titleLabel() const { return title_; }
  QRadioButton* filterButton(MarketFilter filter) const;

 private:
  void refill();
  void openRow(int row);

  AnalysisContext context_;
  RankingTable table_;
  bool replied_ = false;
  QLabel* title_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QRadioButton* both_ = nullptr;
  QRadioButton* shanghai_ = nullptr;
  QRadioButton* shenzhen_ = nullptr;
};

}  // namespace ostrel
