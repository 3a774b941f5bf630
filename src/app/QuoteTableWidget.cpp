/*
 * Joins the quote table view to Qt. The widget owns a MarketQuoteSource over the store's tables
 * and the user's list, and a QuoteTableView that reads from it. Qt events are translated and
 * passed to the view's input, which calls back through the QuoteTableHost methods to repaint, open
 * menus, set the browse list or notify the frame. The tab bar below the table mirrors the view's
 * category through syncTab, which every category change calls. Menus run modally at the pointer,
 * and a chosen command goes back to the view's input.
 */
#include "app/QuoteTableWidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <map>

#include "app/ChartEvents.h"
#include "app/FrameMenus.h"
#include "platform/TextCodec.h"
#include "qt/QtCanvas.h"

namespace ostrel {
namespace {

// The tabs in category order; the last one opens the block menu.
constexpr const char* kTabNames[] = {"上证A股", "深证A股", "上证指数", "深证指数", "深中小",
                                     "深创业",  "沪深A股", "自选股",   "板块"};
constexpr const char* kRemoveText = "删除";  // the user's list's only menu item
constexpr const char* kAddUserText = "加入自选股";
constexpr const char* kRemoveUserText = "删除自选股";

// Return and keypad Enter both map to Enter. Any other key becomes Other and is passed on to
// QWidget.
ListKey listKey(int key) {
  switch (key) {
    case Qt::Key_Up: return ListKey::Up;
    case Qt::Key_Down: return ListKey::Down;
    case Qt::Key_PageUp: return ListKey::PageUp;
    case Qt::Key_PageDown: return ListKey::PageDown;
    case Qt::Key_Home: return ListKey::Home;
    case Qt::Key_End: return ListKey::End;
    case Qt::Key_Left: return ListKey::Left;
    case Qt::Key_Right: return ListKey::Right;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ListKey::Enter;
    case Qt::Key_Period: return ListKey::Period;
    default: return ListKey::Other;
  }
}

}  // namespace

QuoteTableWidget::QuoteTableWidget(MarketDataStore& store, FrameSink* frame, QWidget* parent)
    : QWidget(parent),
      store_(store),
      frame_(frame),
      source_(store.quoteTable(), store.codeList(), store.blocks(), UserStockList::instance()) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not erase the background before painting, so the paint has to cover the widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // view_ keeps a pointer to source_. source_ is declared earlier, so it is built before view_ and
  // destroyed after it.
  view_ = std::make_unique<QuoteTableView>(&source_, this);
  tabs_ = new QTabBar(this);
  tabs_->setStyleSheet(
      "QTabBar { background: rgb(0,0,0); }"
      "QTabBar::tab { background: rgb(150,150,150); color: rgb(0,0,0); height: 16px; padding: 0 6px; }"
      "QTabBar::tab:selected { background: rgb(128,0,0); color: rgb(128,255,255); }");
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  // The bar never takes the focus, so keys keep going to the table.
  tabs_->setFocusPolicy(Qt::NoFocus);
  for (const char* name : kTabNames) tabs_->addTab(QString::fromUtf8(name));
  // A click outside any tab gives -1 and shows nothing. Tabs 0 to 7 are the category values
  // themselves.
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index == kBlockTab) showBlockMenu();
    else if (index >= 0) showCategory({index});
    // The bar moves its highlight itself; it follows the category shown instead.
    QTimer::singleShot(0, this, [this] { syncTab(); });
  });
  syncTab();
}

QuoteTableWidget::~QuoteTableWidget() = default;

void QuoteTableWidget::syncTab() {
  const int category = view_->model().category.value;
  // Keeps setCurrentIndex from emitting the bar's signals while it follows the view.
  const QSignalBlocker block(tabs_);
  // A block category highlights the "板块" tab. Any other category uses its value as the tab index.
  tabs_->setCurrentIndex(category == kCategoryBlock ? kBlockTab : category);
}

void QuoteTableWidget::showCategory(QuoteCategory category) {
  view_->input().showCategory(category);
  syncTab();
}

void QuoteTableWidget::showCategory(QuoteCategory category, int sortColumn, bool descending) {
  view_->input().showCategory(category, sortColumn, descending);
  syncTab();
}

void QuoteTableWidget::showBlockMenu() {
  // The shared pointer keeps the block data alive while the menu runs.
  const std::shared_ptr<const BlockData> data = store_.blocks().data();
  QMenu menu(this);
  std::map<std::int32_t, QMenu*> headings;
  // The first pass creates every heading's submenu, so the second pass finds a heading wherever it
  // stands in the records.
  for (const BlockRecord& record : data->blocks)
    if (isBlockHeading(record.id)) headings[record.id] = menu.addMenu(QString::fromStdString(gbkToUtf8(record.name)));
  for (const BlockRecord& record : data->blocks) {
    if (isBlockHeading(record.id)) continue;
    // A block's heading is its id with the kCodeMask bits cleared. A block whose heading is absent
    // goes into the top menu.
    auto heading = headings.find(record.id & ~static_cast<std::int32_t>(kCodeMask));
    QMenu* parent = heading != headings.end() ? heading->second : &menu;
    parent->addAction(QString::fromStdString(gbkToUtf8(record.name)))->setData(record.id);
  }
  // No blocks and no headings: no menu appears.
  if (menu.isEmpty()) return;
  // The chosen block's id travels in the action's data.
  if (QAction* chosen = menu.exec(QCursor::pos())) showCategory({kCategoryBlock, chosen->data().toInt()});
}

void QuoteTableWidget::requestRepaint() { update(); }

void QuoteTableWidget::notifyFrame(int code, std::uint32_t first, std::uint32_t second) {
  // Without a frame, notifications are dropped.
  if (frame_) frame_->notifyFrame(code, first, second);
}

void QuoteTableWidget::setBrowseList(std::vector<StockId> ids) {
  if (frame_) frame_->setBrowseList(std::move(ids));
}

void QuoteTableWidget::showContextMenu(const QuoteMenu& shown) {
  QMenu menu(this);
  if (shown.userList) {
    menu.addAction(QString::fromUtf8(kRemoveText))->setData(cmd::kRemoveUserStock);
  } else {
    // The selected row's stock into or out of the user's list, whichever applies, then menu 207.
    const QuoteTableModel& model = view_->model();
    const std::vector<StockId> users = source_.userStocks();
    // Whether the selected row's stock is in the user's list decides which of add and remove is
    // enabled.
    const bool listed = std::find(users.begin(), users.end(), model.idAt(model.selected)) != users.end();
    QAction* add = menu.addAction(QString::fromUtf8(kAddUserText));
    add->setData(cmd::kAddUserStock);
    add->setEnabled(!listed);
    QAction* remove = menu.addAction(QString::fromUtf8(kRemoveUserText));
    remove->setData(cmd::kRemoveUserStock);
    remove->setEnabled(listed);
    menu.addSeparator();
    // The frame's popup menu kContextMenuId follows, with check marks from shown.checks.
    fillMenu(menu, framePopupMenu(kContextMenuId), checkedCommands(shown.checks));
  }
  // Only actions that carry data run. The command goes to the view's input, not straight to the
  // frame.
  if (QAction* chosen = menu.exec(QCursor::pos()); chosen && chosen->data().isValid())
    view_->input().command(chosen->data().toInt());
}

void QuoteTableWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QtCanvas canvas(painter, canvasCache_);
  view_->paint(canvas);
}

void QuoteTableWidget::resizeEvent(QResizeEvent*) {
  // The bar takes the bottom 17 pixels: a height of 300 gives the table 283. A widget lower than
  // 17 gives the table zero height, not a negative one.
  const int tabTop = std::max(height() - kTabBarHeight, 0);
  tabs_->setGeometry(0, tabTop, width(), kTabBarHeight);
  view_->resize({0, 0, width(), tabTop});
}

void QuoteTableWidget::keyPressEvent(QKeyEvent* event) {
  const ListKey key = listKey(event->key());
  if (key == ListKey::Other) return QWidget::keyPressEvent(event);
  view_->input().keyDown(key);
}

void QuoteTableWidget::mousePressEvent(QMouseEvent* event) {
  // Only a left press counts. The right button acts on release, where it opens the context menu.
  if (event->button() == Qt::LeftButton) view_->input().leftButtonDown(mouseInputOf(event));
}

void QuoteTableWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) view_->input().rightButtonUp(mouseInputOf(event));
}

void QuoteTableWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) view_->input().leftDoubleClick(mouseInputOf(event));
}

// Only the vertical wheel delta is passed on, in Qt's angle units.
void QuoteTableWidget::wheelEvent(QWheelEvent* event) { view_->input().mouseWheel(event->angleDelta().y()); }

}  // namespace ostrel
