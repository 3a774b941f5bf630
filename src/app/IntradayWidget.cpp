/*
 * Hosts the intraday IntradayViews and routes Qt events to them. Each view gets a cell from
 * intradayCells over chartsClient. Mouse events go to the view whose cell holds the point, while
 * keys and the wheel go to active_, the view pressed last. The two tab bars mirror views_[0]'s
 * model: syncTabBars sets them from it with syncing_ raised, and user clicks apply the change to
 * every view through setView. The side tabs depend on whether the first stock is an index, and
 * they are rebuilt only when that changes.
 */
#include "app/IntradayWidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QWheelEvent>

#include "app/ChartEvents.h"
#include "app/FrameMenus.h"
#include "market/MarketTypes.h"
#include "qt/QtCanvas.h"
#include "views/common/ChartPalette.h"
#include "views/common/ChartSettings.h"
#include "views/side/SidePanelTabs.h"

namespace ostrel {
namespace {

// The side tab bar takes this fixed width at the right, and the sub-chart bar gets the rest of the
// width, never less than 0.
constexpr int kSideTabWidth = 280;

struct SubTab {
  const char* name;
  int id;
};
// The bar index is the index into this table, and the handler and syncTabBars translate between
// bar index and id through it. An id of 0 is passed on as -1, because setView takes 0 to mean keep
// the current sub-chart.
constexpr SubTab kSubTabs[] = {
    {"成交量", kSubVolumeOnly}, {"竞价图", kSubAuction},    {"量比", kSubVolumeRatio},   {"买卖力道", kSubBuySellForce},
    {"资金分析", kSubCapital},  {"资金净流", kSubCapitalNet}, {"进场资金", kSubCapitalIn}, {"离场资金", kSubCapitalOut},
    {"交易热度", kSubTradeHeat}, {"主散博弈", kSubMainVsRetail}, {"主力资金", kSubMainForce}, {"大单追踪", kSubBigTrades},
};

}  // namespace

IntradayWidget::IntradayWidget(IntradayServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  subTabs_ = new QTabBar(this);
  sideTabs_ = new QTabBar(this);
  styleChartTabBar(subTabs_);
  styleChartTabBar(sideTabs_);
  for (const SubTab& tab : kSubTabs) subTabs_->addTab(QString::fromUtf8(tab.name));
  // The side tabs are first built for stock 0, which also sets sideTabsForIndex_ from isIndex(0).
  rebuildSideTabs(0);
  connect(subTabs_, &QTabBar::currentChanged, this, [this](int index) {
    // syncing_ tells clicks apart from changes made by syncTabBars, so programmatic updates are
    // not fed back into the views.
    if (!syncing_ && index >= 0 && index < static_cast<int>(std::size(kSubTabs)))
      setView(IntradayMode::Chart, kSubTabs[index].id == 0 ? -1 : kSubTabs[index].id, 0);
  });
  connect(sideTabs_, &QTabBar::currentChanged, this, [this](int index) {
    // A side tab keeps the first view's mode and passes 0 for the sub-chart, which keeps it.
    if (!syncing_ && index >= 0 && index < static_cast<int>(sideKinds_.size())) setView(views_[0]->model().mode, 0, sideKinds_[index]);
  });
  // The first view must exist before syncTabBars, which reads views_[0].
  views_.push_back(std::make_unique<IntradayView>(services_, this));
  syncTabBars();
}

IntradayWidget::~IntradayWidget() = default;

void IntradayWidget::rebuildSideTabs(StockId stock) {
  // removeTab and addTab emit currentChanged, and the raised flag keeps the handler from calling
  // setView meanwhile.
  syncing_ = true;
  while (sideTabs_->count() > 0) sideTabs_->removeTab(0);
  sideKinds_.clear();
  for (const SideTab& tab : intradaySideTabs(stock)) {
    sideTabs_->addTab(QString::fromUtf8(tab.label));
    sideKinds_.push_back(static_cast<int>(tab.kind));
  }
  // Remembered so that setStocks rebuilds the side tabs only when a stock switch crosses between
  // index and non-index.
  sideTabsForIndex_ = isIndex(stock);
  syncing_ = false;
}

// Keeps view 0, drops the others and creates new ones up to count. Going from 4 to 1 destroys
// views 1 to 3, and view 0 gets its saved mode, its sub-chart and the tick column. Going from 1 to
// 4, all four views get chart mode, sub-chart -1 and no side panel.
void IntradayWidget::setLayout(int count) {
  if (!isIntradayLayout(count)) return;
  const IntradayModel& first = views_[0]->model();
  const IntradayMode mode = first.mode;
  const int subChart = first.subChart;
  views_.resize(1);
  while (static_cast<int>(views_.size()) < count) views_.push_back(std::make_unique<IntradayView>(services_, this));
  active_ = 0;
  for (auto& view : views_) {
    // A saved sub-chart of 0 is sent as -1, since 0 would mean keep.
    if (count == 1) view->input().setView(mode, subChart == 0 ? -1 : subChart, static_cast<int>(SidePanelKind::Ticks));
    else view->input().setView(IntradayMode::Chart, -1, static_cast<int>(SidePanelKind::None));
  }
  layoutCells();
  // Spreads the remembered stocks over the new set of views.
  setStocks(stocks_);
  syncTabBars();
}

void IntradayWidget::setStocks(const std::vector<StockId>& ids) {
  stocks_ = ids;
  if (ids.empty()) return;
  const bool index = isIndex(ids[0]);
  // Missing ids repeat the last one. For example, 3 ids over 4 views gives ids[0], ids[1], ids[2],
  // ids[2].
  for (std::size_t i = 0; i < views_.size(); ++i) views_[i]->input().setStock(ids[std::min(i, ids.size() - 1)]);
  if (index != sideTabsForIndex_) {
    // The 板 and 财 tabs come and go with an index; the column starts on 笔 again.
    rebuildSideTabs(ids[0]);
    // Only with a single view does the column go back to ticks. With several views, each keeps its
    // side kind.
    for (auto& view : views_)
      if (views_.size() == 1) view->input().setView(view->model().mode, 0, static_cast<int>(SidePanelKind::Ticks));
  }
  syncTabBars();
}

void IntradayWidget::setView(IntradayMode mode, int subChart, int sideKind) {
  for (auto& view : views_) view->input().setView(mode, subChart, sideKind);
  syncTabBars();
}

bool IntradayWidget::command(int id) {
  auto change = intradayCommand(id);
  if (!change) return false;
  // With keepMode set, the first view's mode is reapplied, so only the sub-chart and side kind
  // change.
  setView(change->keepMode ? views_[0]->model().mode : change->mode, change->subChart, change->sideKind);
  return true;
}

void IntradayWidget::onDataArrived(StockId stock, SeriesKind kind) {
  for (auto& view : views_) view->input().onDataArrived(stock, kind);
}

void IntradayWidget::syncTabBars() {
  const IntradayModel& first = views_[0]->model();
  // The tab bars appear only for a single chart in chart mode.
  const bool shown = views_.size() == 1 && first.mode == IntradayMode::Chart;
  syncing_ = true;
  int sub = 0;
  // An unmatched sub-chart selects tab 0, and if two entries match, the later one wins.
  for (int i = 0; i < static_cast<int>(std::size(kSubTabs)); ++i)
    if (kSubTabs[i].id == first.subChart) sub = i;
  subTabs_->setCurrentIndex(sub);
  int side = 0;
  for (int i = 0; i < static_cast<int>(sideKinds_.size()); ++i)
    if (sideKinds_[i] == static_cast<int>(first.sideKind)) side = i;
  sideTabs_->setCurrentIndex(side);
  syncing_ = false;
  // Visibility is set after syncing_ is lowered, since showing or hiding a bar does not change its
  // current index.
  subTabs_->setVisible(shown);
  sideTabs_->setVisible(shown);
  // The layout is redone because chartsClient's height depends on whether the bars are shown.
  layoutCells();
  update();
}

Rect IntradayWidget::chartsClient() const {
  const bool tabs = views_.size() == 1 && views_[0]->model().mode == IntradayMode::Chart;
  // The height is clamped at 0, so a widget shorter than the tab bar gets an empty client.
  return {0, 0, width(), std::max(height() - (tabs ? kTabBarHeight : 0), 0)};
}

void IntradayWidget::layoutCells() {
  const int y = height() - kTabBarHeight;
  subTabs_->setGeometry(0, y, std::max(width() - kSideTabWidth, 0), kTabBarHeight);
  sideTabs_->setGeometry(std::max(width() - kSideTabWidth, 0), y, kSideTabWidth, kTabBarHeight);
  std::vector<Rect> cells = intradayCells(chartsClient(), static_cast<int>(views_.size()));
  // A view is resized only when its cell actually changed. If intradayCells returns fewer cells
  // than there are views, the extra views keep their old cells.
  for (std::size_t i = 0; i < views_.size() && i < cells.size(); ++i)
    if (views_[i]->model().cell() != cells[i]) views_[i]->resize(cells[i]);
}

// The whole client is filled with the background first, and each view then paints its own cell
// over it.
void IntradayWidget::paintCharts(Canvas& canvas) const {
  const Rect client = chartsClient();
  canvas.fillRect(client, chartPalette().background);
  for (const auto& view : views_) view->paint(canvas);
}

void IntradayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // canvasCache_ lives in the widget, so the cache outlasts each paint.
  QtCanvas canvas(painter, canvasCache_);
  paintCharts(canvas);
}

void IntradayWidget::resizeEvent(QResizeEvent*) { layoutCells(); }

int IntradayWidget::viewAt(QPoint p) const {
  for (std::size_t i = 0; i < views_.size(); ++i)
    if (views_[i]->model().cell().contains({p.x(), p.y()})) return static_cast<int>(i);
  return -1;
}

void IntradayWidget::keyPressEvent(QKeyEvent* event) {
  ChartKey key = chartKey(event->key());
  // Keys unknown to the charts go to QWidget's default handling.
  if (key == ChartKey::Other) return QWidget::keyPressEvent(event);
  const IntradayMode before = views_[active_]->model().mode;
  views_[active_]->input().keyDown(key, modifiersOf(event->modifiers()));
  // A key can switch the mode, which changes whether the tab bars are shown.
  if (views_[active_]->model().mode != before) syncTabBars();
}

void IntradayWidget::mousePressEvent(QMouseEvent* event) {
  int i = viewAt(event->position().toPoint());
  if (i < 0) return;
  // A press with any button makes that view the target of later keys and wheel turns, but only the
  // left button is passed to the view.
  active_ = i;
  if (event->button() == Qt::LeftButton) views_[i]->input().leftButtonDown(mouseInputOf(event));
}

void IntradayWidget::mouseMoveEvent(QMouseEvent* event) {
  int i = viewAt(event->position().toPoint());
  if (i >= 0) views_[i]->input().mouseMove(mouseInputOf(event));
}

void IntradayWidget::mouseReleaseEvent(QMouseEvent* event) {
  int i = viewAt(event->position().toPoint());
  // Only right-button releases are forwarded to the views.
  if (i >= 0 && event->button() == Qt::RightButton) views_[i]->input().rightButtonUp(mouseInputOf(event));
}

void IntradayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  int i = viewAt(event->position().toPoint());
  if (i >= 0 && event->button() == Qt::LeftButton) views_[i]->input().leftDoubleClick(mouseInputOf(event));
}

// The wheel acts on the active view wherever the pointer is.
void IntradayWidget::wheelEvent(QWheelEvent* event) { views_[active_]->input().mouseWheel(event->angleDelta().y()); }

void IntradayWidget::requestRepaint() { update(); }

void IntradayWidget::movePointerToScreenCorner() { QCursor::setPos(0, 0); }

void IntradayWidget::changeStock(int delta) {
  // Without a callback set, paging requests are dropped.
  if (onChangeStock) onChangeStock(delta);
}

void IntradayWidget::backStock() {
  if (onBackStock) onBackStock();
}

// Menu 207 as the K-line chart has it, with the same checks; the intraday window knows
// none of its commands, so the chosen one goes to the owner.
void IntradayWidget::showContextMenu() {
  QMenu menu(this);
  fillMenu(menu, framePopupMenu(kContextMenuId), checkedCommands(chartMenuChecks(*ChartSettings::instance())));
  // Actions without data are ignored. An id this window's command() does not take goes to
  // onUnhandledCommand, if one is set.
  if (QAction* chosen = menu.exec(QCursor::pos()); chosen && chosen->data().isValid())
    if (!command(chosen->data().toInt()) && onUnhandledCommand) onUnhandledCommand(chosen->data().toInt());
}

}  // namespace ostrel
