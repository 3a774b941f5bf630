#pragma once
// The input side of the quote table: category choice, refreshes, keys, wheel, clicks and
// the context menus. Each operation changes the model, brings it up to date and asks the
// host for a repaint; opening a row, removing a user stock and the commands of the
// context menu go to the host as the main frame's notifications and commands.
#include <vector>

#include "views/common/ChartInput.h"
#include "views/common/ChartSettings.h"
#include "views/common/FrameNotifications.h"
#include "views/table/QuoteTableModel.h"

namespace ostrel {

enum class ListKey { Up, Down, PageUp, PageDown, Home, End, Left, Right, Enter, Period, Other };

inline constexpr int kWheelNotch = 120;
inline constexpr int kRowsPerNotch = 3;

// The context menu to show: the single "删除" for the user's list, otherwise menu 207 with
// the chart settings checked.
struct QuoteMenu {
  bool userList = false;
  ChartMenuChecks checks;
};

class QuoteTableHost : public FrameSink {
 public:
  virtual void requestRepaint() = 0;
  virtual void showContextMenu(const QuoteMenu&) {}
};

class QuoteTableController {
 public:
  QuoteTableController(QuoteTableModel& model, QuoteTableHost* host) : model_(model), host_(host) {}

  void resize(Rect client);
  // Fills the category unless it is already shown; the sort stays.
  void showCategory(QuoteCategory category);
  // Shows the category sorted by a column (the quick commands' rankings), refilling it.
  void showCategory(QuoteCategory category, int sortColumn, bool descending);
  // A new snapshot arrived: the shown category is filled again.
  void refresh();
  // The user's own list changed: category 7 is filled again.
  void userListChanged();
  // A header click: a new column sorts (numbers descending, code and name ascending), the
  // same column again reverses, the "▼" column goes back to the category's order.
  void sortBy(int column);
  void openSelected();
  // Selects the stock's row and scrolls it into view; nothing when it is not listed.
  void selectStock(StockId id);

  void keyDown(ListKey key, KeyModifiers modifiers = {});
  void mouseWheel(int delta);
  void leftButtonDown(const MouseInput& input);
  void leftDoubleClick(const MouseInput& input);
  void rightButtonUp(const MouseInput& input);
  // A command of a context menu, handed to the frame with the selected stock.
  void command(int id);

 private:
  void changed();
  void fillFresh();
  void select(int row);

  QuoteTableModel& model_;
  QuoteTableHost* host_;
  int wheelRemainder_ = 0;
};

}  // namespace ostrel
