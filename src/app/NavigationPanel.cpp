/*
 * Shows three trees as tabs along the bottom: the user's stocks, blocks grouped under their
 * headings, and formulas grouped into main-chart and pane indicators. Each item that acts stores a
 * notification code and a value in its role data. A double-click sends these to the frame through
 * notifyFrame; for a user-stock item it first sets the browse list. Each *Changed method clears
 * its tree and rebuilds it from the user list and store, the block directory or the formula
 * library, and the constructor calls all three once.
 */
#include "app/NavigationPanel.h"

#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include "formula/FormulaLibrary.h"
#include "market/BlockDirectory.h"
#include "market/UserStockList.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// An item's role data: the notification it sends and its value.
constexpr int kCodeRole = Qt::UserRole;
// Both roles live in column 0. Items without kCodeRole, such as headings and group rows, do
// nothing.
constexpr int kValueRole = Qt::UserRole + 1;
constexpr std::int32_t kHeadingMask = static_cast<std::int32_t>(0xFF000000);
constexpr int kMainChartTarget = 1;

QTreeWidget* makeTree(QWidget* parent, const QStringList& headers) {
  auto* tree = new QTreeWidget(parent);
  tree->setColumnCount(static_cast<int>(headers.size()));
  tree->setHeaderLabels(headers);
  // Trees with a single column hide their header.
  tree->setHeaderHidden(headers.size() == 1);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return tree;
}

// The value is stored as qulonglong and cast back to uint32 in itemCommand.
void setCommand(QTreeWidgetItem* item, int code, std::uint32_t value) {
  item->setData(0, kCodeRole, code);
  item->setData(0, kValueRole, QVariant::fromValue<qulonglong>(value));
}

QString fromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

NavigationPanel::NavigationPanel(MarketDataStore& store, UserStockList& users, FormulaLibrary* library,
                                 FrameSink* frame, QWidget* parent)
    : QTabWidget(parent), store_(store), userList_(users), library_(library), frame_(frame) {
  users_ = makeTree(this, {QString::fromUtf8("股票代码"), QString::fromUtf8("股票名称"), QString::fromUtf8("收藏时间")});
  users_->setRootIsDecorated(false);
  users_->setContextMenuPolicy(Qt::CustomContextMenu);
  blocks_ = makeTree(this, {QString::fromUtf8("板块")});
  formulas_ = makeTree(this, {QString::fromUtf8("指标")});
  addTab(users_, QString::fromUtf8("自选股"));
  addTab(blocks_, QString::fromUtf8("板块信息"));
  addTab(formulas_, QString::fromUtf8("指标"));
  setTabPosition(QTabWidget::South);
  for (QTreeWidget* tree : {users_, blocks_, formulas_})
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { open(item); });
  connect(users_, &QWidget::customContextMenuRequested, this, &NavigationPanel::userStockMenu);
  userListChanged();
  blocksChanged();
  formulasChanged();
}

// Returns false for items without a code, so open and the context menu ignore them.
bool NavigationPanel::itemCommand(const QTreeWidgetItem& item, int& code, std::uint32_t& value) {
  const QVariant data = item.data(0, kCodeRole);
  if (!data.isValid()) return false;
  code = data.toInt();
  value = static_cast<std::uint32_t>(item.data(0, kValueRole).toULongLong());
  return true;
}

void NavigationPanel::open(QTreeWidgetItem* item) {
  int code = 0;
  std::uint32_t value = 0;
  if (!item || !frame_ || !itemCommand(*item, code, value)) return;
  // A stock of the user's list pages through that list in the charts.
  if (item->treeWidget() == users_) {
    std::vector<StockId> listed;
    for (const UserStock& entry : userList_.entries()) listed.push_back(entry.id);
    frame_->setBrowseList(std::move(listed));
  }
  frame_->notifyFrame(code, value);
}

void NavigationPanel::userStockMenu(const QPoint& at) {
  QTreeWidgetItem* item = users_->itemAt(at);
  if (!item || !frame_) return;
  int code = 0;
  std::uint32_t id = 0;
  if (!itemCommand(*item, code, id)) return;
  QMenu menu(this);
  QAction* remove = menu.addAction(QString::fromUtf8("删除"));
  // Only "删除" is offered. It goes to the frame as kRunCommand, with kRemoveUserStock first and the
  // stock id second.
  if (menu.exec(users_->viewport()->mapToGlobal(at)) == remove) frame_->notifyFrame(notification::kRunCommand, cmd::kRemoveUserStock, id);
}

void NavigationPanel::userListChanged() {
  users_->clear();
  for (const UserStock& entry : userList_.entries()) {
    auto* item = new QTreeWidgetItem(users_);
    item->setText(0, QString::fromStdString(codeText(entry.id)));
    item->setText(1, QString::fromStdString(gbkToUtf8(store_.codeList().nameOf(entry.id))));
    // entry.added is read as seconds since the epoch.
    item->setText(2, QDateTime::fromSecsSinceEpoch(entry.added).toString("yyyy-MM-dd HH:mm"));
    setCommand(item, notification::kOpenStock, entry.id);
  }
}

void NavigationPanel::blocksChanged() {
  blocks_->clear();
  BlockDirectory& directory = *BlockDirectory::instance();
  // Every acquire here is paired with the release at the end, and the index is read only between
  // the two.
  const BlockIndex& index = directory.acquire();
  std::map<std::int32_t, QTreeWidgetItem*> headings;
  for (const auto& [id, name] : index.headings) {
    auto* item = new QTreeWidgetItem(blocks_);
    item->setText(0, QString::fromStdString(gbkToUtf8(name)));
    headings[id] = item;
  }
  for (const auto& [id, block] : index.blocks) {
    // A block's heading is its id with the low 24 bits cleared; for example, 0x01000005 goes under
    // heading 0x01000000. A block whose heading is missing goes to the top level.
    auto heading = headings.find(id & kHeadingMask);
    auto* item = heading != headings.end() ? new QTreeWidgetItem(heading->second) : new QTreeWidgetItem(blocks_);
    item->setText(0, QString::fromStdString(gbkToUtf8(block.name)));
    setCommand(item, notification::kShowBlock, static_cast<std::uint32_t>(id));
  }
  directory.release();
}

void NavigationPanel::formulasChanged() {
  formulas_->clear();
  // Without a library the tree stays empty, with not even the two group rows.
  if (!library_) return;
  auto* main = new QTreeWidgetItem(formulas_, {QString::fromUtf8("主图指标")});
  auto* panes = new QTreeWidgetItem(formulas_, {QString::fromUtf8("副图指标")});
  // The hold is kept for the whole loop while order() and findById are read.
  FormulaLibraryHold hold(*library_);
  for (const auto& [id, display] : library_->order()) {
    const FormulaDefinition* definition = library_->findById(id);
    // An id in the order that has no definition is skipped.
    if (!definition) continue;
    const QString text = fromU16(definition->name) + "  " + fromU16(display);
    // Only drawTarget 1 goes under "主图指标"; every other value goes under "副图指标".
    auto* item = new QTreeWidgetItem(definition->drawTarget == kMainChartTarget ? main : panes, {text});
    setCommand(item, notification::kSelectFormula, static_cast<std::uint32_t>(id));
  }
}

}  // namespace ostrel
