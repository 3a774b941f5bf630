#include "app/KLineWindow.h"

#include <QMetaObject>
#include <QVBoxLayout>

#include "app/KLinePolling.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"
#include "views/ChartSettings.h"

namespace ostrel {

KLineWindow::KLineWindow(MarketDataStore& store, KLineServices services, QWidget* parent)
    : QWidget(parent), store_(store), provider_(store) {
  setWindowTitle(QString::fromUtf8(defaults::kWindowTitle));
  resize(kWidth, kHeight);
  services.data = &provider_;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  chart_ = new KLineWidget(services, this);
  layout->addWidget(chart_);
  chart_->setFocus();
  store_.setObserver(this);
  connect(&pollTimer_, &QTimer::timeout, this, &KLineWindow::poll);
  pollTimer_.start(kPollIntervalMs);
}

KLineWindow::~KLineWindow() { detach(); }

void KLineWindow::detach() {
  if (detached_) return;
  detached_ = true;
  pollTimer_.stop();
  store_.setObserver(nullptr);
}

void KLineWindow::poll() {
  ++pollTicks_;
  StockCache* copy = store_.viewCopy(static_cast<int>(ChartSettings::instance()->period()));
  const int dailyBars = copy ? copy->daily().count() : 0;
  const std::uint32_t wanted = klinePollRequest(pollTicks_, dailyBars);
  tracef(wanted == kWantDaily ? "Request kdata(%d)\n" : "Request fenbi(%d)\n", pollTicks_);
  store_.requestData(wanted, false);
}

void KLineWindow::dataArrived(SeriesKind kind, StockId id) {
  QMetaObject::invokeMethod(
      this, [this, kind, id] { chart_->view().input().onDataArrived(id, kind); }, Qt::QueuedConnection);
}

}  // namespace ostrel
