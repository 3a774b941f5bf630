#pragma once
// The program's window for now, standing in for the main frame: the K-line view of the
// data store's current stock, its intraday window and the quote table as pages (Esc and
// F12 show the table, Enter in the table or a stock chosen in the keyboard wizard opens
// the chart, Enter and F5 switch between the K-line and the intraday charts),
// the keyboard wizard over them, and the 5000 ms polling of the page shown. The store's
// notifications reach the pages on the UI thread.
#include <QTimer>
#include <QWidget>

#include "app/KLineWidget.h"
#include "market/MarketDataStore.h"
#include "views/FrameNotifications.h"
#include "views/KeyboardWizardIndex.h"
#include "views/StoreKLineProvider.h"

class QStackedWidget;

namespace ostrel {

class IntradayWindow;
class KeyboardWizardWindow;
class QuoteTableWidget;

class KLineWindow : public QWidget, public StoreObserver, public FrameSink {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 680;

  // services.data is filled in with the store's adapter; the wizard's index is built here
  // from the store's code list and blocks and the services' formula library.
  KLineWindow(MarketDataStore& store, KLineServices services, QWidget* parent = nullptr);
  ~KLineWindow() override;

  KLineWidget& chart() { return *chart_; }
  QuoteTableWidget& quoteTable() { return *quotes_; }
  IntradayWindow& intraday() { return *intraday_; }
  KeyboardWizardWindow& wizard() { return *wizard_; }
  bool quoteTableShown() const;
  bool intradayShown() const;
  void showChart();
  // The intraday charts of the store's current stock; they poll their own ticks.
  void showIntraday();
  // The quote table with its current category and sort, refilled and refreshed.
  void showQuoteTable();

  // Stops the polling and the notifications; the session can then be torn down.
  void detach();
  // One tick of the polling timer: the quote-table snapshot while the table is shown,
  // otherwise the chart's ticks or daily bars.
  void poll();
  int pollTicks() const { return pollTicks_; }

  // Both called on download threads: they hand the notification to the UI thread.
  void quoteTableArrived(const QuoteTable&) override;
  void dataArrived(SeriesKind kind, StockId id) override;
  // The notifications of the pages and the wizard, and the commands of their menus.
  void notifyFrame(int code, std::uint32_t value) override;

 protected:
  // Keys reach the window before the page: letters and digits open the wizard, Esc, F12,
  // Enter and F5 switch pages.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void quickCommand(int number);
  // Makes page current; the window takes the store's notifications again unless the
  // intraday window, which takes its own while shown, is the page.
  void showPage(QWidget* page);

  MarketDataStore& store_;
  StoreKLineProvider provider_;
  WizardIndex wizardIndex_;
  QStackedWidget* pages_ = nullptr;
  KLineWidget* chart_ = nullptr;
  QuoteTableWidget* quotes_ = nullptr;
  IntradayWindow* intraday_ = nullptr;
  KeyboardWizardWindow* wizard_ = nullptr;
  QTimer pollTimer_;
  int pollTicks_ = 0;
  bool detached_ = false;
};

}  // namespace ostrel
