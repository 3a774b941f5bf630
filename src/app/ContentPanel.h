#pragma once
// The content panel of the main frame: the pages 3000-3004, each created on first use and
// then only shown and hidden, the tab row that names them, the keyboard wizard floating
// over them, the 5000 ms polling of the page shown, and the data store's notifications,
// which it hands to the page shown.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>

#include "market/MarketDataStore.h"
#include "views/common/FrameNotifications.h"
#include "views/kline/KLineView.h"
#include "views/lists/KeyboardWizardIndex.h"
#include "views/kline/StoreKLineProvider.h"

class QKeyEvent;
class QStackedWidget;
class QTabBar;

namespace ostrel {

// The pages; page − kFirstPage is the page's tab in the tab row.
inline constexpr int kQuotePage = 3000;
inline constexpr int kIntradayPage = 3001;
inline constexpr int kKLinePage = 3002;
inline constexpr int kCompanyPage = 3003;
inline constexpr int kUserStockPage = 3004;  // no view: the quote table with the user's stocks
inline constexpr int kFirstPage = kQuotePage;
inline constexpr int kPageCount = 5;

class CompanyPage;
class IntradayWindow;
class KLineWidget;
class KeyboardWizardWindow;
class QuoteTableWidget;

class ContentPanel : public QWidget, public StoreObserver {
 public:
  // services.data is filled in with the store's adapter; the wizard's index is built from
  // the store's code list and blocks and the services' formula library. Makes the store's
  // current stock the default and starts on the real-time page.
  ContentPanel(MarketDataStore& store, KLineServices services, DataSource* source, FrameSink* frame,
               QWidget* parent = nullptr);
  ~ContentPanel() override;

  // Switches to a page (3000-3004); false when it is no page.
  bool showPage(int page);
  int currentPage() const { return current_; }
  // The intraday page with 1, 2, 4, 6 or 9 charts.
  void showIntradayLayout(int charts);
  // The page's view, created when missing (3004 is the quote table's).
  QWidget* pageView(int page);
  bool created(int page) const { return views_.count(page == kUserStockPage ? kQuotePage : page) != 0; }

  QuoteTableWidget& quoteTable();
  IntradayWindow& intraday();
  KLineWidget& chart();
  CompanyPage& company();
  QTabBar& tabRow() { return *tabRow_; }
  KeyboardWizardWindow& wizard() { return *wizard_; }
  // The widget that takes the keys of a page.
  QWidget* keyTarget(int page);

  // Stops the polling and the notifications; the session can then be torn down.
  void detach();
  void poll();
  int pollTicks() const { return pollTicks_; }

  // Keys of the pages after the wizard had its turn; true when taken.
  std::function<bool(QKeyEvent*)> onKey;
  // A click on a tab of the tab row, with the tab's page.
  std::function<void(int page)> onTabClicked;

  void quoteTableArrived(const QuoteTable&) override;
  void dataArrived(SeriesKind kind, StockId id) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* createView(int page);
  void leave(int page);
  void enter(int page);
  void deliver(SeriesKind kind, StockId id);

  MarketDataStore& store_;
  QuoteLabelSession labels_;  // shared by the charts of the pages
  KLineServices services_;
  DataSource* source_;
  FrameSink* frame_;
  StoreKLineProvider provider_;
  WizardIndex wizardIndex_;
  QTabBar* tabRow_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  KeyboardWizardWindow* wizard_ = nullptr;
  std::map<int, QWidget*> views_;
  int current_ = 0;
  QTimer pollTimer_;
  int pollTicks_ = 0;
  bool detached_ = false;
};

}  // namespace ostrel
