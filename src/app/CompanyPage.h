#pragma once
// Page 3003, "基本资料": the company information (F10) of the data store's current stock,
// one tab per section with its text, read-only and scrollable. Entering the page asks for
// the stock's F10 data; when it arrives the tabs are filled again.
#include <QWidget>
#include <string>
#include <vector>

#include "market/MarketDataStore.h"

class QLabel;
class QTabWidget;

namespace ostrel {

class CompanyPage : public QWidget {
 public:
  explicit CompanyPage(MarketDataStore& store, QWidget* parent = nullptr);

  // Shows the current stock's sections and asks for its F10 data.
  void reload();
  void onDataArrived(SeriesKind kind, StockId id);

  StockId stock() const { return stock_; }
  QTabWidget& tabs() { return *tabs_; }
  // The shown section names and texts (UTF-8), in tab order.
  const std::vector<std::pair<std::string, std::string>>& sections() const { return sections_; }

 private:
  void fill();

  MarketDataStore& store_;
  QLabel* title_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  StockId stock_ = 0;
  std::vector<std::pair<std::string, std::string>> sections_;
};

}  // namespace ostrel
