/*
 * Places and paints the list of blocks that hold a stock. showFor moves the list to the given
 * rectangle, shows it, and rebuilds its rows only when the stock differs from the listed one,
 * storing each row's block id under a user data role. hideList hides the list and resets the
 * listed stock, so the next showFor rebuilds. A custom delegate paints every cell, and a double
 * click reads the row's block id back and sends it to the frame sink as a show-block notification.
 */
#include "app/SectorListWidget.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ostrel {
namespace {

// Column widths in pixels; text that does not fit is elided by the delegate rather than widening
// the column.
constexpr int kBlockColumnWidth = 210;
constexpr int kCountColumnWidth = 50;
// The block id is stored on column 0 only; blockIdAt reads it back from that column.
constexpr int kBlockIdRole = Qt::UserRole;
constexpr int kTextInset = 2;
const QColor kListBackground(8, 8, 8);
const QColor kSelectedRow(80, 80, 80);
const QColor kBlockText(255, 255, 255);
const QColor kCountText(0, 255, 255);

// Rows drawn as the panel wants them: the selected row in grey, the block name in white and
// the count in cyan, one line, vertically centred, cut with an ellipsis.
class SectorRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints each cell itself instead of through the style; save and restore keep the pen and font
  // set here from leaking into the next cell's painting.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(option.rect, selected ? kSelectedRow : kListBackground);
    painter->setPen(index.column() == 0 ? kBlockText : kCountText);
    painter->setFont(option.font);
    // The text box is inset 2 pixels on each side, so the 50-pixel count column leaves 46 pixels
    // of text before the ellipsis.
    const QRect box = option.rect.adjusted(kTextInset, 0, -kTextInset, 0);
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, box.width());
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
  }
};

}  // namespace

SectorListWidget::SectorListWidget(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QString("sectorList%1").arg(kControlId));
  setColumnCount(2);
  setHeaderLabels({QString::fromUtf8("所属板块"), QString::fromUtf8("数量")});
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFocusPolicy(Qt::NoFocus);  // the chart keeps the keys
  setColumnWidth(0, kBlockColumnWidth);
  setColumnWidth(1, kCountColumnWidth);
  setItemDelegate(new SectorRowDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setStyleSheet("QTreeWidget { background: rgb(8,8,8); border: none; }");
  hide();
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { openRow(item); });
}

void SectorListWidget::showFor(StockId stock, Rect rect, const std::vector<SectorEntry>& entries) {
  // A negative width or height from rect is clamped to 0, giving an empty geometry; geometry and
  // visibility are changed only when they differ, so repeated calls with the same place do no
  // extra work.
  const QRect place(rect.left, rect.top, std::max(rect.width(), 0), std::max(rect.height(), 0));
  if (geometry() != place) setGeometry(place);
  if (!isVisible()) show();
  // Same stock as already listed: the rows stay as they are even if entries changed; only the
  // place and visibility above were refreshed.
  if (listedStock_ == static_cast<std::int64_t>(stock)) return;
  clear();
  listedStock_ = stock;
  for (const SectorEntry& entry : entries) {
    auto* item = new QTreeWidgetItem(this, {QString::fromStdString(entry.text), QString::fromStdString(entry.count)});
    item->setData(0, kBlockIdRole, entry.blockId);
  }
  // The first row becomes current and is scrolled into view; with no entries the list stays empty
  // with no current item.
  if (topLevelItemCount() > 0) {
    setCurrentItem(topLevelItem(0));
    scrollToItem(topLevelItem(0));
  }
  viewport()->update();
}

void SectorListWidget::hideList() {
  if (isVisible()) hide();
  // Resetting to kNoStock makes the next showFor rebuild even for the same stock.
  listedStock_ = kNoStock;
}

std::int32_t SectorListWidget::blockIdAt(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  // An out-of-range row gives a null item, and so -1.
  return item ? item->data(0, kBlockIdRole).toInt() : -1;
}

void SectorListWidget::openRow(QTreeWidgetItem* item) {
  if (!item) return;
  const std::int32_t block = blockIdAt(indexOfTopLevelItem(item));
  // A negative id, including -1 for a missing row, or no frame sink sends nothing.
  if (block >= 0 && frame_) frame_->notifyFrame(notification::kShowBlock, static_cast<std::uint32_t>(block));
}

}  // namespace ostrel
