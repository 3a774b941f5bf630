/*
 * Wraps one KLineView in a Qt widget. It paints the view through QtCanvas, forwards mouse, wheel
 * and key events to its input, and, as its host, opens menus, tips, an input dialog and URLs when
 * the view asks. Along the bottom are two bars: the indicator tab bar, whose tab 0 (设置) opens
 * IndicatorTabDialog while the other tabs select formulas read from the shown-formula file, and
 * the side tab bar, which sets the view's side panel. syncSideColumn keeps the side tabs and the
 * sector list in step with the model, and runs on every resize and repaint request.
 */
#include "app/KLineWidget.h"

#include <QCursor>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include "app/ChartEvents.h"
#include "app/FrameMenus.h"
#include "app/IndicatorTabDialog.h"
#include "app/SectorListWidget.h"
#include "formula/FormulaLibrary.h"
#include "formula/ShownFormulas.h"
#include "market/ClientDataTree.h"
#include "market/MarketTypes.h"
#include "platform/CommandNumbers.h"
#include "platform/TextCodec.h"
#include "qt/QtCanvas.h"
#include "views/common/ChartSettings.h"

namespace ostrel {
namespace {

constexpr int kSideTabWidth = 280;

}  // namespace

KLineWidget::KLineWidget(KLineServices services, QWidget* parent) : QWidget(parent), services_(services) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  indicatorTabs_ = new QTabBar(this);
  sideTabs_ = new QTabBar(this);
  styleChartTabBar(indicatorTabs_);
  styleChartTabBar(sideTabs_);
  sectorList_ = new SectorListWidget(this);
  // The view is created after the tab bars. requestRepaint can run while the view is still being
  // built, which is why it checks view_.
  view_ = std::make_unique<KLineView>(services_, this);
  rebuildIndicatorTabs();
  // tabBarClicked, not currentChanged, so a click on the tab that is already current still acts. A
  // click outside the tabs gives -1 and is ignored.
  connect(indicatorTabs_, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index == 0) openIndicatorTabSettings();
    else if (index >= 1 && index - 1 < static_cast<int>(indicatorIds_.size()))
      view_->input().selectFormula(indicatorIds_[index - 1]);
  });
  connect(sideTabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(sideTabList_.size())) view_->input().setSidePanel(sideTabList_[index].kind);
  });
  syncSideColumn();
}

void KLineWidget::setFrameSink(FrameSink* frame) { sectorList_->setFrameSink(frame); }

void KLineWidget::syncSideColumn() {
  const KLineModel& model = view_->model();
  std::vector<SideTab> tabs = klineSideTabs(model.stock());
  // Blocks signals so that rebuilding the tabs and setting the current index do not call
  // setSidePanel back into the view.
  const QSignalBlocker block(sideTabs_);
  // The tabs are rebuilt only when the list changes, so an ordinary repaint just resets the
  // current index.
  if (tabs != sideTabList_) {
    while (sideTabs_->count() > 0) sideTabs_->removeTab(0);
    for (const SideTab& tab : tabs) sideTabs_->addTab(QString::fromUtf8(tab.label));
    sideTabList_ = std::move(tabs);
  }
  sideTabs_->setCurrentIndex(sideTabIndex(sideTabList_, model.sidePanel));

  const Rect& column = model.layout().sideColumn;
  const SideSnapshot& side = model.side();
  // The sector list is shown only for the Sectors panel, once side data has been read, over a
  // non-empty column; in every other case it is hidden.
  if (model.sidePanel == SidePanelKind::Sectors && side.read && !column.isEmpty())
    sectorList_->showFor(model.stock(), sectorListRect(column, model.stock()), side.data.sectors);
  else
    sectorList_->hideList();
}

KLineWidget::~KLineWidget() = default;

void KLineWidget::rebuildIndicatorTabs() {
  while (indicatorTabs_->count() > 0) indicatorTabs_->removeTab(0);
  indicatorIds_.clear();
  indicatorTabs_->addTab(QString::fromUtf8("设置"));
  // Without a library, only the 设置 tab remains.
  if (!services_.library) return;
  // The hold spans both reading the shown-formula file and taking the tab names from the library.
  FormulaLibraryHold hold(*services_.library);
  const std::vector<std::uint32_t> shown = readShownFormulas(clientDataTree().shownFormulaPath());
  for (const FormulaChoice& tab : indicatorTabs(*services_.library, shown)) {
    indicatorIds_.push_back(tab.id);
    indicatorTabs_->addTab(QString::fromStdU16String(tab.name));
  }
}

void KLineWidget::openIndicatorTabSettings() {
  if (services_.library) {
    // exec() is modal, so the tabs are rebuilt only after the dialog closes, from the same path
    // the dialog edits.
    IndicatorTabDialog dialog(*services_.library, clientDataTree().shownFormulaPath(), this);
    dialog.exec();
  }
  // What the dialog saved is what the tabs show.
  rebuildIndicatorTabs();
}

void KLineWidget::layoutTabBars() {
  // The two bars share the bottom strip, with the side bar at a fixed width on the right.
  int y = height() - kTabBarHeight;
  indicatorTabs_->setGeometry(0, y, std::max(width() - kSideTabWidth, 0), kTabBarHeight);
  sideTabs_->setGeometry(std::max(width() - kSideTabWidth, 0), y, kSideTabWidth, kTabBarHeight);
}

void KLineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QtCanvas canvas(painter, canvasCache_);
  view_->paint(canvas);
}

void KLineWidget::resizeEvent(QResizeEvent*) {
  layoutTabBars();
  // The view is resized before syncSideColumn because the sector list's rect comes from the
  // model's layout after the resize.
  view_->resize(viewClient());
  syncSideColumn();
}

// The view gets everything above the tab strip, and its height is never below 0.
Rect KLineWidget::viewClient() const { return {0, 0, width(), std::max(height() - kTabBarHeight, 0)}; }

void KLineWidget::keyPressEvent(QKeyEvent* event) {
  // The drawing keys; letters typed without a modifier stay the keyboard wizard's.
  if (event->key() == Qt::Key_F12 && event->modifiers().testFlag(Qt::AltModifier)) {
    // Alt+F12 is checked before chartKey so that it opens the drawing toolbar.
    view_->input().command(cmd::kDrawingToolbar);
    return;
  }
  // The platform's Undo sequence and Delete are mapped directly, before the general key table.
  if (event->matches(QKeySequence::Undo)) return view_->input().keyDown(ChartKey::Undo, {false, true});
  if (event->key() == Qt::Key_Delete) return view_->input().keyDown(ChartKey::Delete, {});
  ChartKey key = chartKey(event->key());
  if (key == ChartKey::Other) return QWidget::keyPressEvent(event);
  view_->input().keyDown(key, modifiersOf(event->modifiers()));
}

void KLineWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) view_->input().leftButtonDown(mouseInputOf(event));
}

void KLineWidget::mouseMoveEvent(QMouseEvent* event) { view_->input().mouseMove(mouseInputOf(event)); }

void KLineWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Both left and right releases are forwarded, and other buttons are ignored.
  if (event->button() == Qt::LeftButton) view_->input().leftButtonUp(mouseInputOf(event));
  else if (event->button() == Qt::RightButton) view_->input().rightButtonUp(mouseInputOf(event));
}

void KLineWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) view_->input().leftDoubleClick(mouseInputOf(event));
}

void KLineWidget::wheelEvent(QWheelEvent* event) { view_->input().mouseWheel(event->angleDelta().y()); }

void KLineWidget::requestRepaint() {
  if (view_) syncSideColumn();  // not while the view is being built
  update();
}

void KLineWidget::setPointerShape(PointerShape shape) {
  // Every shape other than ResizeVertical shows the arrow.
  setCursor(shape == PointerShape::ResizeVertical ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void KLineWidget::movePointerToScreenCorner() { QCursor::setPos(0, 0); }

void KLineWidget::showTip(const std::string& text) {
  // An empty text hides the tip; other texts are trimmed before they are shown.
  if (text.empty()) QToolTip::hideText();
  else QToolTip::showText(QCursor::pos(), QString::fromUtf8(text.c_str()).trimmed(), this);
}

void KLineWidget::showContextMenu(const ChartMenuChecks& checks) {
  QMenu menu(this);
  // The frame's context menu comes first, followed by the 画线工具 toggle, checked from the model's
  // toolbar state, and then 区间统计.
  fillMenu(menu, framePopupMenu(kContextMenuId), checkedCommands(checks));
  menu.addSeparator();
  QAction* toolbar = menu.addAction(QString::fromUtf8("画线工具"));
  toolbar->setData(cmd::kDrawingToolbar);
  toolbar->setCheckable(true);
  toolbar->setChecked(view_->model().drawingEdit.toolbarShown);
  menu.addAction(QString::fromUtf8("区间统计"))->setData(cmd::kIntervalStats);
  // Actions without data are ignored, and every chosen id goes to the view's command.
  if (QAction* chosen = menu.exec(QCursor::pos()); chosen && chosen->data().isValid())
    view_->input().command(chosen->data().toInt());
}

void KLineWidget::showDrawingMenu() {
  QMenu menu(this);
  QMenu* colours = menu.addMenu(QString::fromUtf8("颜色"));
  // Colour k becomes command kDrawingColourBase + k, and line look k becomes kDrawingLookBase + k.
  for (std::size_t k = 0; k < std::size(kDrawingColours); ++k)
    colours->addAction(QString::fromUtf8(kDrawingColours[k].name))->setData(cmd::kDrawingColourBase + static_cast<int>(k));
  QMenu* looks = menu.addMenu(QString::fromUtf8("线型"));
  for (std::size_t k = 0; k < std::size(kDrawingLineLooks); ++k)
    looks->addAction(QString::fromUtf8(kDrawingLineLooks[k].name))->setData(cmd::kDrawingLookBase + static_cast<int>(k));
  menu.addSeparator();
  menu.addAction(QString::fromUtf8("删除"))->setData(cmd::kDeleteDrawing);
  menu.addAction(QString::fromUtf8("删除本股所有画线"))->setData(cmd::kDeleteAllDrawings);
  if (QAction* chosen = menu.exec(QCursor::pos()); chosen && chosen->data().isValid())
    view_->input().command(chosen->data().toInt());
}

// Cancelling gives nullopt. Accepting an empty field gives an empty string, and the text is
// trimmed and converted to UTF-8.
std::optional<std::string> KLineWidget::askNoteText() {
  bool accepted = false;
  const QString text = QInputDialog::getText(this, QString::fromUtf8("文字注释"), QString::fromUtf8("注释:"),
                                             QLineEdit::Normal, QString(), &accepted);
  if (!accepted) return std::nullopt;
  return text.trimmed().toStdString();
}

// The string is handed to QUrl as it is and opened by the desktop's handler.
void KLineWidget::openUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

}  // namespace ostrel
