/*
 * Hosts the K-line chart, the quote table and the intraday window as pages of one stack, and
 * routes the traffic between them and the data store. Key presses on the three pages pass through
 * eventFilter first, which feeds the keyboard wizard and switches pages. The wizard and the pages'
 * menus come back through notifyFrame, which selects a stock, formula, block or quick command and
 * shows the page that fits it. showPage registers the window as the store's observer again
 * whenever the intraday page is left. A timer drives poll, whose request depends on the page
 * shown, and detach stops both the timer and the notifications.
 */
#include "app/KLineWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/IntradayWindow.h"
#include "app/KLinePolling.h"
#include "app/KeyboardWizardWindow.h"
#include "app/QuoteTableWidget.h"
#include "market/UserStockList.h"
#include "net/QuoteService.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"
#include "views/ChartSettings.h"

namespace ostrel {
namespace {

// The quick commands that show a ranking: the quote table of a category by change.
struct RankingCommand {
  // The number as typed; quickCommand matches it exactly.
  int number;
  // Passed as the only field of the quote table's category.
  int category;
};
// Searched before kPeriodCommands; a number found in neither table makes quickCommand do nothing.
constexpr RankingCommand kRankingCommands[] = {
    {60, kCategoryAllA}, {61, kCategoryShanghaiA}, {63, kCategoryShenzhenA}, {69, kCategorySme}, {612, kCategoryChiNext}};

// The quick commands that show a chart period.
struct PeriodCommand {
  int number;
  KPeriod period;
};
// Numbers 92 to 99 map in order onto the periods from five minutes to a year; for example, quick
// command 96 shows daily bars.
constexpr PeriodCommand kPeriodCommands[] = {
    {92, KPeriod::Min5},  {93, KPeriod::Min15}, {94, KPeriod::Min30}, {95, KPeriod::Min60},
    {96, KPeriod::Day},   {97, KPeriod::Week},  {98, KPeriod::Month}, {99, KPeriod::Year}};

// True for the three price-adjustment commands and for the pane-count commands from
// kPaneCountCommandBase through kPaneCountCommandBase + kMaxPanes inclusive. Of the notifications
// notifyFrame has no case for, only these are forwarded to the chart.
bool chartCommand(int code) {
  return code == kAdjustNoneCommand || code == kAdjustBackwardCommand || code == kAdjustForwardCommand ||
         (code >= kPaneCountCommandBase && code <= kPaneCountCommandBase + kMaxPanes);
}

}  // namespace

// provider_ is built from the store before services.data is pointed at it, so the chart widget
// receives the adapter. Only this by-value copy of the services is changed.
KLineWindow::KLineWindow(MarketDataStore& store, KLineServices services, QWidget* parent)
    : QWidget(parent), store_(store), provider_(store) {
  setWindowTitle(QString::fromUtf8(defaults::kWindowTitle));
  resize(kWidth, kHeight);
  services.data = &provider_;
  // Built before the wizard window, which is given a pointer to wizardIndex_.
  wizardIndex_ = buildWizardIndex(&store_.codeList(), services.library, store_.blocks().data().get());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_);
  chart_ = new KLineWidget(services, pages_);
  quotes_ = new QuoteTableWidget(store_, this, pages_);
  intraday_ = new IntradayWindow(store_, QuoteService::instance(), pages_);
  pages_->addWidget(chart_);
  pages_->addWidget(quotes_);
  pages_->addWidget(intraday_);
  pages_->setCurrentWidget(chart_);
  // The filters make key presses on all three pages reach eventFilter before the page handles
  // them. On the intraday page the filter sits on the charts widget, the one that takes the focus.
  chart_->installEventFilter(this);
  quotes_->installEventFilter(this);
  intraday_->charts().installEventFilter(this);
  // Menu 207 of the intraday charts holds the K-line chart's commands (period, panes,
  // adjustment): they open the K-line chart and apply there.
  intraday_->onUnhandledCommand = [this](int code) {
    showChart();
    chart_->view().input().command(code);
  };
  // Not in the layout: the wizard floats over the bottom-right corner of the pages.
  wizard_ = new KeyboardWizardWindow(&wizardIndex_, this, this);
  chart_->setFocus();
  // Registered only after every page exists, because the notifications are forwarded to chart_ and
  // quotes_.
  store_.setObserver(this);
  connect(&pollTimer_, &QTimer::timeout, this, &KLineWindow::poll);
  // The first poll comes one interval after construction, not at once.
  pollTimer_.start(kPollIntervalMs);
}

// The detached_ guard makes this call harmless after an explicit detach.
KLineWindow::~KLineWindow() { detach(); }

// Runs once. showPage also checks detached_, so a page switch after detach does not register the
// window with the store again.
void KLineWindow::detach() {
  if (detached_) return;
  detached_ = true;
  pollTimer_.stop();
  intraday_->detach();
  store_.setObserver(nullptr);
}

bool KLineWindow::quoteTableShown() const { return pages_->currentWidget() == quotes_; }
bool KLineWindow::intradayShown() const { return pages_->currentWidget() == intraday_; }

void KLineWindow::showPage(QWidget* page) {
  // Computed before the switch because intradayShown reads the current page. Showing the intraday
  // page while it is already shown does not count as leaving it.
  const bool leavingIntraday = intradayShown() && page != intraday_;
  pages_->setCurrentWidget(page);
  if (leavingIntraday && !detached_) {
    store_.setObserver(this);
    // The store's current stock may have moved while the intraday charts were shown.
    chart_->view().input().setStock();
  }
}

void KLineWindow::showChart() {
  showPage(chart_);
  chart_->setFocus();
}

void KLineWindow::showIntraday() {
  showPage(intraday_);
  // Read afresh: the data that arrived while another page was shown went to that page.
  intraday_->showCurrentStock();
  intraday_->charts().setFocus();
}

void KLineWindow::showQuoteTable() {
  // Only a switch into the table refills it; F12 or Esc while the table is already shown just
  // refocuses it.
  const bool entering = !quoteTableShown();
  showPage(quotes_);
  quotes_->setFocus();
  if (!entering) return;
  QuoteTableController& table = quotes_->view().input();
  // An empty table is filled from its current category, otherwise its rows are kept and redrawn.
  // In both cases the store is asked for a fresh snapshot, which comes back through
  // quoteTableArrived.
  if (quotes_->view().model().rowCount() == 0) quotes_->showCategory(quotes_->view().model().category);
  else table.refresh();
  store_.refreshQuoteTable();
}

void KLineWindow::poll() {
  // Every tick is counted, including those spent on the table. klinePollRequest uses the count
  // together with the daily bar count to choose the request.
  ++pollTicks_;
  if (quoteTableShown()) {
    tracef("Request report(%d)\n", pollTicks_);
    store_.refreshQuoteTable();
    return;
  }
  if (intradayShown()) return;  // the intraday window polls the ticks of its charts
  // The cached copy for the chart's current period; when there is none, the daily bar count is
  // taken as 0.
  StockCache* copy = store_.viewCopy(static_cast<int>(ChartSettings::instance()->period()));
  const int dailyBars = copy ? copy->daily().count() : 0;
  // Any answer other than kWantDaily is traced as a tick request.
  const std::uint32_t wanted = klinePollRequest(pollTicks_, dailyBars);
  tracef(wanted == kWantDaily ? "Request kdata(%d)\n" : "Request fenbi(%d)\n", pollTicks_);
  store_.requestData(wanted, false);
}

// Called on a download thread. The queued call runs the refresh on the window's own thread; the
// snapshot argument is not read here.
void KLineWindow::quoteTableArrived(const QuoteTable&) {
  QMetaObject::invokeMethod(
      this, [this] { quotes_->view().input().refresh(); }, Qt::QueuedConnection);
}

// kind and id are captured by value, so the queued call does not depend on the caller's stack.
void KLineWindow::dataArrived(SeriesKind kind, StockId id) {
  QMetaObject::invokeMethod(
      this, [this, kind, id] { chart_->view().input().onDataArrived(id, kind); }, Qt::QueuedConnection);
}

// Ranking numbers are checked before period numbers. For example, 61 shows the quote table with
// kCategoryShanghaiA ranked on kColumnChangePercent.
void KLineWindow::quickCommand(int number) {
  for (const RankingCommand& ranking : kRankingCommands) {
    if (ranking.number != number) continue;
    showQuoteTable();
    quotes_->showCategory({ranking.category}, kColumnChangePercent, true);
    return;
  }
  for (const PeriodCommand& command : kPeriodCommands) {
    if (command.number != number) continue;
    showChart();
    chart_->view().input().setPeriod(command.period);
    return;
  }
}

void KLineWindow::notifyFrame(int code, std::uint32_t value) {
  switch (code) {
    case kOpenStockNotification:
      // A failed selection is only traced. The chart is still shown and reloads whatever stock the
      // store holds.
      if (!store_.selectId(value)) trace("-> the chosen stock could not be opened\n");
      showChart();
      chart_->view().input().setStock();
      return;
    case kSelectFormulaNotification:
      showChart();
      chart_->view().input().selectFormula(static_cast<int>(value));
      return;
    case kQuickCommandNotification: return quickCommand(static_cast<int>(value));
    case kShowBlockNotification:
      showQuoteTable();
      // value is the block's id, sent as the second field of the block category.
      quotes_->showCategory({kCategoryBlock, static_cast<std::int32_t>(value)});
      return;
    case kRemoveUserStockCommand: {
      UserStockList& users = *UserStockList::instance();
      // The list is saved only when something was removed, but the table is told in either case.
      if (users.remove(value)) users.save();
      quotes_->view().input().userListChanged();
      return;
    }
    default:
      // Codes that are not chart commands are dropped here.
      if (chartCommand(code)) chart_->view().input().command(code);
      return;
  }
}

// Only key presses on the three pages are handled. Returning false passes the key on to the page,
// and returning true consumes it.
bool KLineWindow::eventFilter(QObject* watched, QEvent* event) {
  QWidget* intradayCharts = &intraday_->charts();
  if (event->type() != QEvent::KeyPress || (watched != chart_ && watched != quotes_ && watched != intradayCharts)) {
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // Keys meant for the open wizard that reached a page go on to it.
  if (wizard_->isVisible()) return QApplication::sendEvent(wizard_, event), true;
  // A hidden wizard gets the key next; when it opens, the key goes no further.
  if (wizard_->offer(key)) return true;
  switch (key->key()) {
    case Qt::Key_Escape:
      // The charts' cursor modes take Esc first.
      if (watched == chart_ && chart_->view().model().crossHairOn) return false;
      // Esc never leaves the intraday page from here; its charts receive the key.
      if (watched == intradayCharts) return false;
      showQuoteTable();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter in the table goes to the table itself. From the chart it opens the intraday charts,
      // and from those it returns to the chart.
      if (watched == quotes_) return false;
      if (watched == chart_) showIntraday();
      else showChart();
      return true;
    case Qt::Key_F12:
      showQuoteTable();
      return true;
    case Qt::Key_F5:
      // F5 in the table opens the selected row; elsewhere it toggles between the chart and the
      // intraday page.
      if (watched == quotes_) quotes_->view().input().openSelected();
      else if (watched == chart_) showIntraday();
      else showChart();
      return true;
    default: return false;
  }
}

}  // namespace ostrel
