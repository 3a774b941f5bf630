/*
 * Holds the main frame's pages in a stacked widget with the tab row beneath. Each page's view is
 * made by createView on its first pageView call and kept in views_, with page 3004 sharing the
 * quote table's view. showPage leaves the old page and enters the new one: the intraday window
 * detaches when hidden, and the chart and company pages reload for the current stock. The panel is
 * the store's observer, and its notifications are queued onto the event loop and handed by deliver
 * only to the page shown. A timer polls the shown page, and an event filter on each page's key
 * widget offers keys to the wizard before onKey.
 */
#include "app/ContentPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/CompanyPage.h"
#include "app/IntradayWindow.h"
#include "app/KLinePolling.h"
#include "app/KLineWidget.h"
#include "app/KeyboardWizardWindow.h"
#include "app/QuoteTableWidget.h"
#include "platform/Trace.h"
#include "views/common/ChartSettings.h"

namespace ostrel {
namespace {

// Label i names page kFirstPage + i, so this order must match the page numbers.
constexpr const char* kTabLabels[kPageCount] = {"报价分析", "即时分析", "技术分析", "基本资料", "自选股票"};
// The intraday page's layouts: chart count and menu text.
struct IntradayLayoutItem {
  int charts;
  const char* text;
};
// The charts value of an item is what showIntradayLayout passes to the intraday window.
constexpr IntradayLayoutItem kIntradayLayoutItems[] = {
    {1, "一个窗口"}, {2, "二个窗口"}, {4, "四个窗口"}, {6, "六个窗口"}, {9, "九个窗口"}};
constexpr const char* kLayoutMenuText = "窗口";

}  // namespace

ContentPanel::ContentPanel(MarketDataStore& store, KLineServices services, DataSource* source, FrameSink* frame,
                           QWidget* parent)
    : QWidget(parent), store_(store), services_(std::move(services)), source_(source), frame_(frame), provider_(store) {
  // The K-line page is created later from services_, so it gets these adapters, which are members
  // of the panel itself.
  services_.data = &provider_;
  services_.labels = &labels_;
  // The wizard's index is built once, here.
  wizardIndex_ = buildWizardIndex(&store_.codeList(), services_.library, store_.blocks().data().get());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  stack_ = new QStackedWidget(this);
  tabRow_ = new QTabBar(this);
  for (const char* label : kTabLabels) tabRow_->addTab(QString::fromUtf8(label));
  tabRow_->setFocusPolicy(Qt::NoFocus);
  tabRow_->setExpanding(false);
  // tabBarClicked gives -1 when the click misses every tab. The panel does not switch pages
  // itself; it reports the page, so index 2 gives 3002.
  connect(tabRow_, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0 && onTabClicked) onTabClicked(kFirstPage + index);
  });
  // The 即时分析 tab's menu chooses how many intraday charts the page shows.
  tabRow_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabRow_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
    // Only tab 1 (3001 − 3000) has a menu.
    if (tabRow_->tabAt(at) != kIntradayPage - kFirstPage) return;
    // The menu lives on the stack, and exec blocks until it closes, so an action's slot runs while
    // the menu still exists.
    QMenu menu(this);
    QMenu* layouts = menu.addMenu(QString::fromUtf8(kLayoutMenuText));
    for (const IntradayLayoutItem& item : kIntradayLayoutItems)
      connect(layouts->addAction(QString::fromUtf8(item.text)), &QAction::triggered, this,
              [this, charts = item.charts] { showIntradayLayout(charts); });
    menu.exec(tabRow_->mapToGlobal(at));
  });
  layout->addWidget(stack_, 1);
  layout->addWidget(tabRow_);
  // Not in the layout: the wizard floats over the bottom-right corner of the pages.
  wizard_ = new KeyboardWizardWindow(&wizardIndex_, frame_, this);
  store_.setObserver(this);
  // The default stock current, the quote table made hidden, the real-time page shown.
  if (store_.currentId() == 0) store_.selectDefaultStock();
  // current_ is still 0 here, which matches no view, so the first showPage has no old page to
  // leave.
  pageView(kQuotePage);
  showPage(kIntradayPage);
  connect(&pollTimer_, &QTimer::timeout, this, &ContentPanel::poll);
  // Polling starts at once and runs until detach.
  pollTimer_.start(kPollIntervalMs);
}

// Detaching in the destructor stops the store from notifying a destroyed observer.
ContentPanel::~ContentPanel() { detach(); }

void ContentPanel::detach() {
  // A second call does nothing.
  if (detached_) return;
  detached_ = true;
  pollTimer_.stop();
  // find is used instead of intraday() so a page never shown is not created just to be detached.
  if (auto it = views_.find(kIntradayPage); it != views_.end()) static_cast<IntradayWindow*>(it->second)->detach();
  store_.setObserver(nullptr);
}

QWidget* ContentPanel::createView(int page) {
  switch (page) {
    case kQuotePage: return new QuoteTableWidget(store_, frame_, stack_);
    case kIntradayPage: {
      auto* intraday = new IntradayWindow(store_, source_, &labels_, stack_);
      // The store's data reaches this window only through deliver, which means only while its page
      // is shown.
      intraday->setObservesStore(false);
      // Commands the intraday charts do not know (the K-line chart's period, panes and
      // adjustment of menu 207) go to the frame.
      intraday->onUnhandledCommand = [this](int code) {
        if (frame_) frame_->notifyFrame(notification::kRunCommand, static_cast<std::uint32_t>(code));
      };
      return intraday;
    }
    case kKLinePage: {
      auto* chart = new KLineWidget(services_, stack_);
      chart->setFrameSink(frame_);
      return chart;
    }
    case kCompanyPage: return new CompanyPage(store_, stack_);
    default: return nullptr;
  }
}

QWidget* ContentPanel::pageView(int page) {
  // Page 3004 has no view of its own; it uses the quote table's.
  if (page == kUserStockPage) page = kQuotePage;
  if (auto it = views_.find(page); it != views_.end()) return it->second;
  QWidget* view = createView(page);
  if (!view) return nullptr;
  // The new view is hidden until showPage makes it current.
  view->hide();
  stack_->addWidget(view);
  views_[page] = view;
  // The key filter is installed once, when the view is made, on the widget that takes the page's
  // keys.
  if (QWidget* keys = keyTarget(page)) keys->installEventFilter(this);
  return view;
}

QuoteTableWidget& ContentPanel::quoteTable() { return *static_cast<QuoteTableWidget*>(pageView(kQuotePage)); }
IntradayWindow& ContentPanel::intraday() { return *static_cast<IntradayWindow*>(pageView(kIntradayPage)); }
KLineWidget& ContentPanel::chart() { return *static_cast<KLineWidget*>(pageView(kKLinePage)); }
CompanyPage& ContentPanel::company() { return *static_cast<CompanyPage*>(pageView(kCompanyPage)); }

QWidget* ContentPanel::keyTarget(int page) {
  if (page == kUserStockPage) page = kQuotePage;
  auto it = views_.find(page);
  if (it == views_.end()) return nullptr;
  // The intraday page takes keys in its charts, and the company page in its tab widget, not in the
  // page widget itself.
  if (page == kIntradayPage) return &static_cast<IntradayWindow*>(it->second)->charts();
  if (page == kCompanyPage) return &static_cast<CompanyPage*>(it->second)->tabs();
  return it->second;
}

void ContentPanel::leave(int page) {
  // Only the intraday window needs leaving: it stops taking data until it is entered again.
  if (page == kIntradayPage) intraday().detach();
}

void ContentPanel::enter(int page) {
  switch (page) {
    case kIntradayPage:
      // After detach the window is not attached again, so a session being torn down starts no new
      // data.
      if (!detached_) intraday().attach();
      // Read afresh: the data that arrived while another page was shown went to that page.
      intraday().showCurrentStock();
      break;
    case kKLinePage: chart().view().input().setStock(); break;
    case kCompanyPage: company().reload(); break;
    default: break;
  }
}

bool ContentPanel::showPage(int page) {
  // Only 3000–3004 are pages.
  if (page < kFirstPage || page >= kFirstPage + kPageCount) return false;
  QWidget* view = pageView(page);
  if (!view) return false;  // the previous page stays
  // The old view is looked up only when it exists, so pageView never creates it here.
  QWidget* old = views_.count(current_ == kUserStockPage ? kQuotePage : current_) ? pageView(current_) : nullptr;
  const int previous = current_;
  current_ = page;
  // 3000 and 3004 share one view, so switching between them neither leaves nor restacks.
  if (view != old) {
    if (old) leave(previous == kUserStockPage ? kQuotePage : previous);
    stack_->setCurrentWidget(view);
  }
  // Switching to a chart or the company page reloads it for the current stock.
  if (view != old || page == kKLinePage || page == kIntradayPage || page == kCompanyPage) enter(page);
  tabRow_->setCurrentIndex(page - kFirstPage);
  if (QWidget* keys = keyTarget(page)) keys->setFocus();
  return true;
}

void ContentPanel::showIntradayLayout(int charts) {
  // The page is shown first so the intraday window exists and is attached before it gets the
  // layout command.
  showPage(kIntradayPage);
  intraday().command(window_message::kIntradayLayout, charts);
}

void ContentPanel::poll() {
  // Ticks are counted on every timeout, including on pages that do not poll.
  ++pollTicks_;
  switch (current_) {
    case kQuotePage:
    case kUserStockPage:
      tracef("Request report(%d)\n", pollTicks_);
      store_.refreshQuoteTable();
      return;
    case kKLinePage: {
      StockCache* copy = store_.viewCopy(static_cast<int>(ChartSettings::instance()->period()));
      const int dailyBars = copy ? copy->daily().count() : 0;
      // klinePollRequest chooses from the tick count and the daily bar count; the trace tells
      // daily requests from the others.
      const std::uint32_t wanted = klinePollRequest(pollTicks_, dailyBars);
      tracef(wanted == kWantDaily ? "Request kdata(%d)\n" : "Request fenbi(%d)\n", pollTicks_);
      store_.requestData(wanted, false);
      return;
    }
    default: return;  // the intraday window polls the ticks of its charts; F10 is asked on entering
  }
}

void ContentPanel::quoteTableArrived(const QuoteTable&) {
  // Queued, the refresh runs later from the event loop, so detached_ is checked when it runs, not
  // when the table arrived.
  QMetaObject::invokeMethod(
      this, [this] { if (!detached_) quoteTable().view().input().refresh(); }, Qt::QueuedConnection);
}

void ContentPanel::dataArrived(SeriesKind kind, StockId id) {
  // Queued for the same reason as the quote table; deliver checks detached_ when it runs.
  QMetaObject::invokeMethod(this, [this, kind, id] { deliver(kind, id); }, Qt::QueuedConnection);
}

void ContentPanel::deliver(SeriesKind kind, StockId id) {
  if (detached_) return;
  // Only the shown page gets the data; a page entered later reads the store afresh.
  switch (current_) {
    case kIntradayPage: intraday().charts().onDataArrived(id, kind); return;
    case kKLinePage: chart().view().input().onDataArrived(id, kind); return;
    case kCompanyPage: company().onDataArrived(kind, id); return;
    default: return;
  }
}

bool ContentPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the shown page's key widget are filtered; everything else passes
  // untouched.
  if (event->type() != QEvent::KeyPress || watched != keyTarget(current_)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Keys meant for the open wizard that reached a page go on to it.
  if (wizard_->isVisible()) return QApplication::sendEvent(wizard_, event), true;
  // A key the wizard takes stops here; any other key goes on.
  if (wizard_->offer(key)) return true;
  // The frame acts on its keys first; every key then goes on to the page.
  if (onKey) onKey(key);
  return false;
}

void ContentPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Being outside the layout, the wizard is raised again after a resize so it stays above the
  // pages.
  if (wizard_->isVisible()) wizard_->raise();
}

}  // namespace ostrel
