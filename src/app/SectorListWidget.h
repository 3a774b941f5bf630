#pragma once
// The list of the blocks that hold the shown stock, placed over the sector panel of a
// chart's side column: one row per block with its member count, the block id kept per
// row; a double click asks the frame to show the block's stocks.
#include <QTreeWidget>
#include <cstdint>

#include "views/common/FrameNotifications.h"
#include "views/side/SidePanel.h"

namespace ostrel {

class SectorListWidget : public QTreeWidget {
 public:
  static constexpr int kControlId = 9001;
  static constexpr std::int64_t kNoStock = -1;

  explicit SectorListWidget(QWidget* parent = nullptr);

  void setFrameSink(FrameSink* frame) { frame_ = frame; }
  // Shows the list at rect with the blocks of stock; the rows are rebuilt from entries only
  // when the stock differs from the one listed.
  void showFor(StockId stock, Rect rect, const std::vector<SectorEntry>& entries);
  // Hides the list and forgets the stock, so that showing it again rebuilds the rows.
  void hideList();
  std::int64_t listedStock() const { return listedStock_; }
  // The block id of a row, -1 for none.
  std::int32_t blockIdAt(int row) const;

 private:
  void openRow(QTreeWidgetItem* item);

  FrameSink* frame_ = nullptr;
  std::int64_t listedStock_ = kNoStock;
};

}  // namespace ostrel
