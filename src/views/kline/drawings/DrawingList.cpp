/*
 * Holds the drawings and a stack of whole earlier copies: record() pushes one, undo() pops it
 * back, reset() empties the stack.
 */
#include "views/kline/drawings/DrawingList.h"

namespace ostrel {

void DrawingList::reset(std::vector<ChartDrawing> items) {
  items_ = std::move(items);
  history_.clear();
}

void DrawingList::record() {
  // Full at 100 copies, the oldest is dropped first.
  if (history_.size() == kHistoryLimit) history_.erase(history_.begin());
  history_.push_back(items_);
}

bool DrawingList::undo() {
  if (history_.empty()) return false;
  items_ = std::move(history_.back());
  history_.pop_back();
  return true;
}

}  // namespace ostrel
