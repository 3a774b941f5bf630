/*
 * Shows a ranking list in a dialog. table_ holds the rows, their sort order and the market filter,
 * and refill rebuilds the tree widget from table_ each time they change. fetch requests the
 * ranking in the background; showReply loads the reply, or nothing when the fetch failed, and
 * applies the market the user has checked. Header clicks sort, the market buttons filter only
 * binary tables, and a double-click hands the ranked stocks to the frame sink as the browse list
 * and opens the clicked one.
 */
#include "app/RankingWindow.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/WebFetch.h"

namespace ostrel {
namespace {

constexpr const char* kWindowTitle = "统计信息";
constexpr const char* kBothMarkets = "沪深A股";
constexpr const char* kShanghai = "沪市A股";
constexpr const char* kShenzhen = "深市A股";
constexpr const char* kOkButton = "确定";
constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 520;

QColor qColor(Color c) { return QColor(c.r, c.g, c.b); }

}  // namespace

RankingWindow::RankingWindow(const RankingList& ranking, AnalysisContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), table_(ranking) {
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  title_ = new QLabel(QString::fromUtf8(ranking.title), this);
  title_->setAlignment(Qt::AlignCenter);

  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setColumnCount(static_cast<int>(ranking.columns.size()));
  QStringList headers;
  for (const RankingColumn& column : ranking.columns) headers << QString::fromUtf8(column.title);
  list_->setHeaderLabels(headers);
  // Column widths come from the ranking's own columns.
  for (int i = 0; i < static_cast<int>(ranking.columns.size()); ++i) list_->setColumnWidth(i, ranking.columns[i].width);
  list_->header()->setSectionsClickable(true);
  // table_ does the sorting, so the header's indicator stays hidden and the widget does not sort.
  list_->header()->setSortIndicatorShown(false);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    table_.sortByColumn(column);
    refill();
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { openRow(list_->indexOfTopLevelItem(item)); });

  both_ = new QRadioButton(QString::fromUtf8(kBothMarkets), this);
  shanghai_ = new QRadioButton(QString::fromUtf8(kShanghai), this);
  shenzhen_ = new QRadioButton(QString::fromUtf8(kShenzhen), this);
  both_->setChecked(true);
  // The market buttons refill the binary lists only.
  for (auto [button, filter] : {std::pair{both_, MarketFilter::Both}, std::pair{shanghai_, MarketFilter::Shanghai},
                                std::pair{shenzhen_, MarketFilter::Shenzhen}}) {
    // For tables that are not binary the buttons stay disabled; chooseFilter checks this again.
    button->setEnabled(table_.binary());
    // The init-capture copies the filter, since a structured binding cannot be captured directly
    // before C++20.
    connect(button, &QRadioButton::clicked, this, [this, chosen = filter] { chooseFilter(chosen); });
  }
  auto* ok = new QPushButton(QString::fromUtf8(kOkButton), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(both_);
  buttons->addWidget(shanghai_);
  buttons->addWidget(shenzhen_);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(kWindowWidth, kWindowHeight);
}

QRadioButton* RankingWindow::filterButton(MarketFilter filter) const {
  switch (filter) {
    case MarketFilter::Both: return both_;
    case MarketFilter::Shanghai: return shanghai_;
    case MarketFilter::Shenzhen: return shenzhen_;
  }
  return nullptr;
}

void RankingWindow::fetch() {
  const std::string address = rankingAddress(context_.webBase, table_.ranking());
  fetchInBackground(this, address, context_.http,
                    [this](bool fetched, const std::string& body) { showReply(fetched, body); });
}

void RankingWindow::showReply(bool fetched, const std::string& body) {
  // replied_ is set on failure too.
  replied_ = true;
  // A failed fetch leaves the list empty. The fill keeps the market the user has chosen
  // meanwhile (both markets until then).
  const std::string none;
  const std::string& text = fetched ? body : none;
  // A failed fetch loads zero bytes.
  table_.load(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // A checked Shanghai or Shenzhen button keeps its market; otherwise both markets.
  table_.setFilter(shanghai_->isChecked()   ? MarketFilter::Shanghai
                   : shenzhen_->isChecked() ? MarketFilter::Shenzhen
                                            : MarketFilter::Both);
  refill();
}

void RankingWindow::chooseFilter(MarketFilter filter) {
  if (!table_.binary()) return;
  filterButton(filter)->setChecked(true);
  table_.setFilter(filter);
  refill();
}

void RankingWindow::refill() {
  list_->clear();
  const int highlighted = table_.ranking().rankingColumn;
  QList<QTreeWidgetItem*> items;
  for (const RankingRow& row : table_.rows()) {
    QStringList cells;
    for (const std::string& cell : row.cells) cells << QString::fromStdString(cell);
    auto* item = new QTreeWidgetItem(cells);
    // The row's stock id is kept in column 0.
    item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(row.id));
    // The ranking column is coloured in every row.
    item->setForeground(highlighted, qColor(kRankingCellText));
    item->setBackground(highlighted, qColor(kRankingCellBack));
    items << item;
  }
  list_->addTopLevelItems(items);
  // Every fill shows the list from its top with the leader selected.
  if (!items.isEmpty()) list_->setCurrentItem(items.front());
  list_->scrollToTop();
}

void RankingWindow::openRow(int row) {
  // indexOfTopLevelItem gives -1 for an item that is not top-level. Without a sink nothing opens.
  if (row < 0 || context_.sink == nullptr) return;
  const auto stock = table_.stockAt(static_cast<std::size_t>(row));
  // A row without a stock opens nothing.
  if (!stock) return;
  std::vector<StockId> ranked;
  // The browse list holds only the rows with a stock, in their shown order.
  for (std::size_t i = 0; i < table_.rows().size(); ++i)
    if (const auto id = table_.stockAt(i)) ranked.push_back(*id);
  context_.sink->setBrowseList(std::move(ranked));
  // The browse list is set before the notification, so the opened stock already has it.
  context_.sink->notifyFrame(notification::kShowStock, *stock);
}

}  // namespace ostrel
