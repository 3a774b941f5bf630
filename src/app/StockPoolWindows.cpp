/*
 * Shows stock pools fetched from the web service as lists. PoolPage holds the rows of one pool,
 * styles cells when column looks are given, and on a click hands the whole pool to the frame as
 * its browse list before showing the clicked stock. TechnicalPoolWindow keeps one page per tab
 * command, creating and fetching a page the first time its tab is chosen, showing only the current
 * page and putting that tab's formula on the chart. LongShortPoolWindow has one page that fetches
 * again on each refresh.
 */
#include "app/StockPoolWindows.h"

#include <QHeaderView>
#include <algorithm>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/WebFetch.h"
#include "formula/FormulaLibrary.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

constexpr QRgb kPoolWindowBack = qRgb(207, 228, 249);
constexpr QRgb kPoolListBack = qRgb(0, 0, 0);
constexpr int kLongShortWidth = 300;
constexpr int kLongShortHeight = 400;

std::vector<PoolHeader> techHeaders() {
  std::vector<PoolHeader> headers;
  for (const PoolColumn& c : techPoolColumns()) headers.push_back({c.title, c.width});
  return headers;
}

// Setting both Window and Base colours the widget and the item area of a list; autoFill makes the
// Window colour actually painted.
void fillBackground(QWidget* widget, QRgb color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(color));
  palette.setColor(QPalette::Base, QColor(color));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

PoolPage::PoolPage(std::vector<PoolHeader> headers, int codeColumn, FrameSink* sink, QWidget* parent)
    : QWidget(parent), codeColumn_(codeColumn), sink_(sink) {
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QStringList titles;
  for (const PoolHeader& h : headers) titles << QString::fromUtf8(h.title);
  list_->setHeaderLabels(titles);
  for (int i = 0; i < static_cast<int>(headers.size()); ++i) list_->setColumnWidth(i, headers[i].width);
  connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { pickRow(list_->indexOfTopLevelItem(item)); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
}

void PoolPage::showRows(std::vector<PoolRow> rows, const std::vector<PoolColumn>* looks) {
  // Set even for a failed fetch, since a failure arrives here as an empty row list.
  replied_ = true;
  rows_ = std::move(rows);
  list_->clear();
  // Only pages given looks, the technical pools, get the black list background.
  if (looks != nullptr) fillBackground(list_, kPoolListBack);
  QList<QTreeWidgetItem*> items;
  for (const PoolRow& row : rows_) {
    QStringList cells;
    for (const std::string& cell : row.cells) cells << QString::fromStdString(cell);
    auto* item = new QTreeWidgetItem(cells);
    if (looks != nullptr) {
      // Looks beyond the row's cells are ignored, and cells beyond the looks keep the default font
      // and colour.
      for (int i = 0; i < static_cast<int>(looks->size()) && i < cells.size(); ++i) {
        const PoolColumn& look = (*looks)[i];
        QFont font(QString::fromUtf8(look.font));
        font.setPixelSize(look.pointSize);
        font.setBold(look.bold);
        item->setFont(i, font);
        item->setForeground(i, QColor(look.color.r, look.color.g, look.color.b));
      }
    }
    items << item;
  }
  list_->addTopLevelItems(items);
  // The widths are the least each column gets: this system's fonts may be wider.
  for (int i = 0; i < list_->columnCount(); ++i) {
    // The header width is kept as a minimum: a 60-pixel column whose contents need 80 grows to 80,
    // while one whose contents need 40 stays at 60.
    const int least = list_->columnWidth(i);
    list_->resizeColumnToContents(i);
    list_->setColumnWidth(i, std::max(least, list_->columnWidth(i)));
  }
}

void PoolPage::pickRow(int row) {
  // A click outside the stored rows or with no frame sink does nothing.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || sink_ == nullptr) return;
  // A row whose code column yields no stock does nothing.
  const auto stock = pickedPoolStock(rows_[row], codeColumn_);
  if (!stock) return;
  // The browse list keeps the pool's order but skips rows without a stock, so a stock's place in
  // it can differ from its row.
  std::vector<StockId> pool;
  for (const PoolRow& listed : rows_)
    if (const auto id = pickedPoolStock(listed, codeColumn_)) pool.push_back(*id);
  // The browse list is set before the stock is shown.
  sink_->setBrowseList(std::move(pool));
  sink_->notifyFrame(notification::kShowStock, *stock);
}

TechnicalPoolWindow::TechnicalPoolWindow(AnalysisContext context, QWidget* parent)
    : QWidget(parent, Qt::Tool), context_(std::move(context)) {
  setObjectName(QStringLiteral("technicalPoolWindow"));
  setWindowTitle(QString::fromUtf8(kTechPoolWindowTitle));
  fillBackground(this, kPoolWindowBack);
  tabs_ = new QTabBar(this);
  // Each tab keeps its command as tab data; selectTab works by command, not by tab index.
  for (const TechPoolTab& tab : techPoolTabs()) tabs_->setTabData(tabs_->addTab(QString::fromUtf8(tab.tab)), tab.command);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // The index is -1 when the bar has no current tab.
    if (index >= 0) selectTab(tabs_->tabData(index).toInt());
  });
  // The first pool is selected (fetched, its formula put on the chart) as soon as the
  // window exists.
  selectTab(cmd::kFirstTechPool);
}

TechnicalPoolWindow::~TechnicalPoolWindow() {
  // Pages are hidden before the window's children are destroyed; pages_ only holds pointers.
  for (auto& [command, page] : pages_) page->hide();
  pages_.clear();  // the pages are children and go with the window
}

PoolPage* TechnicalPoolWindow::page(int command) const {
  const auto it = pages_.find(command);
  return it == pages_.end() ? nullptr : it->second;
}

void TechnicalPoolWindow::selectTab(int command) {
  const TechPoolTab* tab = techPoolTab(command);
  if (tab == nullptr) return;
  PoolPage* shown = page(command);
  if (shown == nullptr) {
    shown = new PoolPage(techHeaders(), kTechPoolCodeColumn, context_.sink, this);
    pages_[command] = shown;
    // A page fetches its pool once, when it is created; a failure leaves it empty.
    fetchInBackground(shown, techPoolAddress(context_.webBase, *tab, context_.userName), context_.http,
                      [shown, tab](bool fetched, const std::string& body) {
                        // A failed fetch shows no rows, but the page still counts as replied.
                        shown->showRows(fetched ? techPoolRows(*tab, body) : std::vector<PoolRow>{}, &techPoolColumns());
                      });
  }
  // The previous page is hidden only when it is a different page.
  if (PoolPage* previous = page(current_); previous != nullptr && previous != shown) previous->hide();
  current_ = command;
  shown->show();
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).toInt() == command && tabs_->currentIndex() != i) {
      // Blocking the bar's signals stops setCurrentIndex from calling selectTab again through
      // currentChanged.
      const QSignalBlocker quiet(tabs_);
      tabs_->setCurrentIndex(i);
    }
  layOut();
  setWindowTitle(QString::fromUtf8(tab->title));

  // The context's library is preferred; otherwise the shared one is used.
  FormulaLibrary* library = context_.formulas != nullptr ? context_.formulas : formulaLibrary();
  if (library == nullptr || context_.sink == nullptr) return;
  int formula = 0;
  {
    // The hold covers only the lookup and ends before the frame is notified.
    const FormulaLibraryHold hold(*library);
    if (const FormulaDefinition* definition = library->findByName(utf8ToUtf16(tab->formula))) formula = definition->id;
  }
  // An id of 0 means the tab's formula was not found, and nothing is sent.
  if (formula != 0) context_.sink->notifyFrame(notification::kSelectFormula, static_cast<std::uint32_t>(formula));
}

void TechnicalPoolWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void TechnicalPoolWindow::layOut() {
  // The tab bar runs across the top and the current page fills the rest: a 300 by 400 window with
  // a 24-pixel bar gives the page 300 by 376.
  const int tabHeight = tabs_->sizeHint().height();
  tabs_->setGeometry(0, 0, width(), tabHeight);
  if (PoolPage* shown = page(current_)) shown->setGeometry(0, tabHeight, width(), height() - tabHeight);
}

LongShortPoolWindow::LongShortPoolWindow(const LongShortPoolKind& kind, AnalysisContext context, QWidget* parent)
    : QWidget(parent, Qt::Tool), kind_(kind), context_(std::move(context)) {
  setWindowTitle(QString::fromUtf8(kind.title));
  // No looks are passed to this page, so its rows keep the default font, colour and background.
  page_ = new PoolPage(longShortPoolColumns(), kLongShortPoolCodeColumn, context_.sink, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);
  resize(kLongShortWidth, kLongShortHeight);
}

void LongShortPoolWindow::refresh() {
  // Each refresh starts a new fetch; the rows are replaced when its reply arrives, or cleared when
  // it fails.
  fetchInBackground(page_, longShortPoolAddress(context_.webBase, kind_, context_.userName), context_.http,
                    [page = page_](bool fetched, const std::string& body) {
                      page->showRows(fetched ? longShortPoolRows(body) : std::vector<PoolRow>{});
                    });
}

}  // namespace ostrel
