#pragma once
// The intraday window: the intraday charts of the data store's current stock (and of the
// stocks after it in the code list when it holds several charts). While it is shown it
// asks for the ticks of the shown stocks every 5 s and takes the store's data
// notifications; hidden, it does neither. Commands it does not know are handed to
// onUnhandledCommand.
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/IntradayWidget.h"
#include "market/MarketDataStore.h"
#include "views/intraday/IntradayStoreData.h"

namespace ostrel {

class IntradayWindow : public QWidget, public StoreObserver, public SeriesOwner {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 680;
  static constexpr std::uint32_t kStockChangeRequest = 25;  // daily bars, ticks, diagnosis

  // source feeds the caches of the stocks other than the current one (null: none); labels is
  // the session's label colour (null: the charts keep their own).
  IntradayWindow(MarketDataStore& store, DataSource* source, QuoteLabelSession* labels = nullptr, QWidget* parent = nullptr);
  ~IntradayWindow() override;

  IntradayWidget& charts() { return *charts_; }
  // Makes id the store's current stock and shows it (with the stocks after it).
  bool setStock(StockId id);
  // Shows the store's current stock again (after another view moved it).
  void showCurrentStock();
  void setLayout(int count) { charts_->setLayout(count); showCurrentStock(); }
  // A command of the frame: the intraday commands and kIntradayLayout (wParam the chart
  // count) are taken, others go to onUnhandledCommand; false for those.
  bool command(int id, int wParam = 0);
  void previousStock();
  void nextStock();
  void backStock();

  // Polling and notifications on (done when shown) and off (done when hidden).
  void attach();
  void detach();
  bool attached() const { return attached_; }
  // Off: a host that observes the store itself hands the notifications on while the
  // window is shown, and attach() leaves the store's observer alone.
  void setObservesStore(bool on) { observesStore_ = on; }
  // One tick of the polling timer.
  void poll();
  int pollTicks() const { return pollTicks_; }

  std::function<void(int)> onUnhandledCommand;

  void quoteTableArrived(const QuoteTable&) override {}
  // Called on download threads: hands the notification to the UI thread.
  void dataArrived(SeriesKind kind, StockId id) override;
  void notify(SeriesKind kind, StockId id) override { dataArrived(kind, id); }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void afterStockMove(bool moved);

  MarketDataStore& store_;
  IntradayStoreData data_;
  IntradayWidget* charts_ = nullptr;
  QTimer pollTimer_;
  int pollTicks_ = 0;
  bool attached_ = false;
  bool observesStore_ = true;
};

}  // namespace ostrel
