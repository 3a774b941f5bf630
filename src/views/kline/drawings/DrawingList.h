#pragma once
// The drawings of one stock, of every family, with the undo history of this showing of the
// stock. A change is recorded before it is made, so that one undo takes back one whole
// change however many steps a drag made of it.
#include <cstddef>
#include <vector>

#include "views/kline/drawings/ChartDrawing.h"

namespace ostrel {

class DrawingList {
 public:
  const std::vector<ChartDrawing>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

  // Replaces the drawings and forgets the history, as when another stock is shown.
  void reset(std::vector<ChartDrawing> items);
  // Remembers the drawings as they are, for undo() to return to.
  void record();
  // Access for a change; call record() first.
  std::vector<ChartDrawing>& edit() { return items_; }
  // Back to the last recorded state; false when there is none.
  bool undo();
  bool canUndo() const { return !history_.empty(); }

 private:
  static constexpr std::size_t kHistoryLimit = 100;
  std::vector<ChartDrawing> items_;
  std::vector<std::vector<ChartDrawing>> history_;
};

}  // namespace ostrel
