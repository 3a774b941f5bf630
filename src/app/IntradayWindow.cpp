/*
 * Connects an IntradayWidget to the MarketDataStore. The store's current stock and code list
 * decide which stocks are shown, data_ fetches their series, and the store's notifications are
 * passed to the charts on the UI thread. Paging moves the store's current stock, then requests
 * data and shows the stocks again. attach and detach turn the poll timer and the store observer on
 * and off together, following showEvent and hideEvent, and the destructor detaches.
 */
#include "app/IntradayWindow.h"

#include <QMetaObject>
#include <QVBoxLayout>

#include "app/KLinePolling.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"
#include "views/intraday/IntradayController.h"

namespace ostrel {

IntradayWindow::IntradayWindow(MarketDataStore& store, DataSource* source, QuoteLabelSession* labels, QWidget* parent)
    : QWidget(parent), store_(store), data_(store, source, this) {
  setWindowTitle(QString::fromUtf8(defaults::kWindowTitle));
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // data_ is built in the initializer list before this point, so the charts can take its address.
  charts_ = new IntradayWidget(IntradayServices{&data_, {}, labels}, this);
  layout->addWidget(charts_);
  charts_->setFocus();
  // Only the sign of delta matters: anything below 0 pages back, and anything else pages forward.
  charts_->onChangeStock = [this](int delta) { delta < 0 ? previousStock() : nextStock(); };
  charts_->onBackStock = [this] { backStock(); };
  charts_->onUnhandledCommand = [this](int id) {
    if (onUnhandledCommand) onUnhandledCommand(id);
  };
  connect(&pollTimer_, &QTimer::timeout, this, &IntradayWindow::poll);
  showCurrentStock();
}

IntradayWindow::~IntradayWindow() { detach(); }

void IntradayWindow::showCurrentStock() {
  const StockId current = store_.currentId();
  std::vector<StockId> ids;
  // With no current stock, an empty list is passed on, and IntradayWidget::setStocks then leaves
  // each chart's stock as it was.
  if (current != 0) {
    CodeList& list = store_.codeList();
    // count is at least 1, so the modulo never divides by zero. With 10 codes, the current one at
    // index 8 and 4 charts, the list indices are 8, 9, 0 and 1.
    const int first = list.indexOf(current), count = std::max(list.count(), 1);
    ids.push_back(current);
    for (int k = 1; k < charts_->viewCount(); ++k) ids.push_back(list.idAt((first + k) % count));
  }
  data_.showStocks(ids);
  charts_->setStocks(ids);
}

bool IntradayWindow::setStock(StockId id) {
  // selectId is called only for a different stock, and if it fails, nothing is shown again.
  if (id != store_.currentId() && !store_.selectId(id)) return false;
  showCurrentStock();
  return true;
}

bool IntradayWindow::command(int id, int wParam) {
  // The layout change is handled here because setLayout also shows the stocks again for the new
  // chart count.
  if (id == window_message::kIntradayLayout) {
    setLayout(wParam);
    return true;
  }
  if (charts_->command(id)) return true;
  if (onUnhandledCommand) onUnhandledCommand(id);
  return false;
}

void IntradayWindow::afterStockMove(bool moved) {
  if (!moved) return;
  // Requests the new current stock's data with the kStockChangeRequest mask before showing it.
  store_.requestData(kStockChangeRequest, false);
  showCurrentStock();
}

void IntradayWindow::previousStock() { afterStockMove(store_.previous()); }
void IntradayWindow::nextStock() { afterStockMove(store_.next()); }
void IntradayWindow::backStock() { afterStockMove(store_.back()); }

void IntradayWindow::attach() {
  if (attached_) return;
  attached_ = true;
  // When the host observes the store itself, the observer is left untouched.
  if (observesStore_) store_.setObserver(this);
  pollTimer_.start(kPollIntervalMs);
}

void IntradayWindow::detach() {
  if (!attached_) return;
  attached_ = false;
  pollTimer_.stop();
  if (observesStore_) store_.setObserver(nullptr);
}

void IntradayWindow::showEvent(QShowEvent*) {
  attach();
  // The store's current stock may have moved while another view was shown.
  if (charts_->view(0).model().day().id != store_.currentId()) showCurrentStock();
}

void IntradayWindow::hideEvent(QHideEvent*) { detach(); }

void IntradayWindow::poll() {
  ++pollTicks_;
  tracef("Request fenbi(%d)\n", pollTicks_);
  data_.requestTicks();
}

void IntradayWindow::dataArrived(SeriesKind kind, StockId id) {
  // kind and id are captured by value, and the queued call runs on the thread of this window.
  QMetaObject::invokeMethod(this, [this, kind, id] { charts_->onDataArrived(id, kind); }, Qt::QueuedConnection);
}

}  // namespace ostrel
