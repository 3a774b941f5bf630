/*
 * Turns input events into changes on the shared QuoteTableModel. Each change ends in changed(),
 * where the model's update clamps the selection and scrolling and formats the visible rows before
 * the host repaints. Sorting and refilling keep the selected stock by its id rather than by its
 * row position.
 */
#include "views/table/QuoteTableController.h"

#include <algorithm>

#include "platform/CommandNumbers.h"
#include "views/common/ChartSettings.h"

namespace ostrel {
namespace {

// Code and name sort ascending on their first click. Every other column sorts descending.
bool sortsUpFirst(int column) { return column == kColumnCode || column == kColumnName; }

}  // namespace

// The host may be null; the model is still updated.
void QuoteTableController::changed() {
  model_.update();
  if (host_) host_->requestRepaint();
}

void QuoteTableController::resize(Rect client) {
  // An unchanged client rectangle skips the update and the repaint.
  if (client == model_.client()) return;
  model_.setClient(client);
  changed();
}

// The selection and scroll are reset before fill, because fill restores them by stock id. With -1
// and 0 the new list starts at its first row.
void QuoteTableController::fillFresh() {
  model_.selected = -1;
  model_.topRow = 0;
  model_.fill();
  if (model_.rowCount() > 0) model_.selected = 0;
  changed();
}

void QuoteTableController::showCategory(QuoteCategory category) {
  // The refill is skipped only when the same category is already shown and has rows, so an empty
  // list is always filled again.
  if (category == model_.category && model_.rowCount() > 0) return;
  model_.category = category;
  fillFresh();
}

void QuoteTableController::showCategory(QuoteCategory category, int sortColumn, bool descending) {
  model_.category = category;
  model_.sortColumn = sortColumn;
  model_.descending = descending;
  fillFresh();
}

void QuoteTableController::refresh() {
  model_.fill();
  changed();
}

void QuoteTableController::userListChanged() {
  if (model_.category.value == kCategoryUser) refresh();
}

void QuoteTableController::sortBy(int column) {
  if (column < 0 || column >= kQuoteColumnCount) return;
  // The mark column sets the fixed order and leaves the descending flag as it was.
  if (column == kColumnMark) {
    model_.sortColumn = kFixedOrder;
  } else if (column == model_.sortColumn) {
    model_.descending = !model_.descending;
  } else {
    model_.sortColumn = column;
    model_.descending = !sortsUpFirst(column);
  }
  // The selected stock stays selected; the list starts from the top in its new order.
  const StockId selectedId = model_.idAt(model_.selected);
  model_.sortRows();
  model_.selected = model_.rowOf(selectedId);
  model_.topRow = 0;
  // A selection beyond the first page becomes the top row. update then clamps topRow to
  // lastTopRow. A stock that left the list gives -1, and update keeps that selection within -1 …
  // count − 1.
  if (model_.selected >= model_.visibleRowCount()) model_.topRow = model_.selected;
  changed();
}

void QuoteTableController::select(int row) {
  if (model_.rowCount() == 0) return;
  // Scrolling is the least needed to show the row. For example, with 20 visible rows, top 0 and
  // row 25, the top becomes 6.
  row = std::clamp(row, 0, model_.rowCount() - 1);
  model_.selected = row;
  const int visible = std::max(model_.visibleRowCount(), 1);
  if (row < model_.topRow) model_.topRow = row;
  else if (row >= model_.topRow + visible) model_.topRow = row - visible + 1;
  changed();
}

void QuoteTableController::selectStock(StockId id) {
  // Id 0 and stocks not in the list leave the selection unchanged.
  if (const int row = model_.rowOf(id); id != 0 && row >= 0) select(row);
}

void QuoteTableController::openSelected() {
  const StockId id = model_.idAt(model_.selected);
  if (id == 0 || !host_) return;
  // The shown order is handed to the host as the browse list before the stock is opened.
  host_->setBrowseList(model_.rowIds());
  host_->notifyFrame(notification::kOpenStock, id);
}

void QuoteTableController::keyDown(ListKey key, KeyModifiers) {
  // With nothing selected (-1), Up asks for row -2 and select clamps it to row 0.
  const int page = std::max(model_.visibleRowCount(), 1);
  const int at = model_.selected;
  switch (key) {
    case ListKey::Up: return select(at - 1);
    case ListKey::Down: return select(at + 1);
    case ListKey::PageUp: return select(at - page);
    case ListKey::PageDown: return select(at + page);
    case ListKey::Home: return select(0);
    case ListKey::End: return select(model_.rowCount() - 1);
    case ListKey::Left:
      // Sideways scrolling changes only the first scrolled column; changed() then re-clamps it and
      // places the columns again.
      if (model_.firstScrolledColumn > kFirstScrollingColumn) --model_.firstScrolledColumn;
      return changed();
    case ListKey::Right:
      if (model_.scrollsSideways() && model_.firstScrolledColumn < kQuoteColumnCount - 1) ++model_.firstScrolledColumn;
      return changed();
    case ListKey::Enter: return openSelected();
    case ListKey::Period:
      if (model_.category.value == kCategoryUser) command(cmd::kRemoveUserStock);
      return;
    case ListKey::Other: return;
  }
}

// Partial wheel steps accumulate: two deltas of 60 make one notch and scroll the top row 3 rows
// up. Negative deltas scroll down, because / and % keep the sign.
void QuoteTableController::mouseWheel(int delta) {
  wheelRemainder_ += delta;
  const int notches = wheelRemainder_ / kWheelNotch;
  wheelRemainder_ %= kWheelNotch;
  if (notches == 0) return;
  model_.topRow -= notches * kRowsPerNotch;
  changed();
}

// A header click sorts. A click on a row selects it. A click anywhere else does nothing.
void QuoteTableController::leftButtonDown(const MouseInput& input) {
  const int column = model_.headerColumnAt(input.position);
  if (column >= 0) return sortBy(column);
  const int row = model_.rowAt(input.position);
  if (row >= 0) select(row);
}

void QuoteTableController::leftDoubleClick(const MouseInput& input) {
  const int row = model_.rowAt(input.position);
  if (row < 0) return;
  select(row);
  openSelected();
}

// The row under the cursor is selected first, so a menu command acts on it. Chart checks are
// filled only for the non-user menu.
void QuoteTableController::rightButtonUp(const MouseInput& input) {
  const int row = model_.rowAt(input.position);
  if (row >= 0) select(row);
  if (!host_) return;
  QuoteMenu menu;
  menu.userList = model_.category.value == kCategoryUser;
  if (!menu.userList) menu.checks = chartMenuChecks(*ChartSettings::instance());
  host_->showContextMenu(menu);
}

void QuoteTableController::command(int id) {
  // The selected stock's id goes with the command, or 0 when nothing is selected.
  if (host_) host_->notifyFrame(notification::kRunCommand, static_cast<std::uint32_t>(id), model_.idAt(model_.selected));
}

}  // namespace ostrel
