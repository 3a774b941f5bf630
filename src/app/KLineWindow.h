#pragma once
// The program's window for now: the K-line view of the data store's current stock, kept
// current by the page's polling timer and by the store's data notifications, which reach
// the view on the UI thread.
#include <QTimer>
#include <QWidget>

#include "market/MarketDataStore.h"
#include "app/KLineWidget.h"
#include "views/StoreKLineProvider.h"

namespace ostrel {

class KLineWindow : public QWidget, public StoreObserver {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 680;

  // services.data is filled in with the store's adapter.
  KLineWindow(MarketDataStore& store, KLineServices services, QWidget* parent = nullptr);
  ~KLineWindow() override;

  KLineWidget& chart() { return *chart_; }
  // Stops the polling and the notifications; the session can then be torn down.
  void detach();
  // One tick of the polling timer.
  void poll();
  int pollTicks() const { return pollTicks_; }

  void quoteTableArrived(const QuoteTable&) override {}
  // Called on download threads: hands the notification to the UI thread.
  void dataArrived(SeriesKind kind, StockId id) override;

 private:
  MarketDataStore& store_;
  StoreKLineProvider provider_;
  KLineWidget* chart_ = nullptr;
  QTimer pollTimer_;
  int pollTicks_ = 0;
  bool detached_ = false;
};

}  // namespace ostrel
