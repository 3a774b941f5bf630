/*
 * Turns keys, mouse events, commands and data arrivals into changes of one intraday model. Every
 * operation that alters what is shown ends in changed(), which stamps the clock, rebuilds the
 * model with the session's label colours and asks the host to repaint. Stock paging, going back
 * and the context menu are passed to the host without touching the model. The cursor is a minute
 * index, or -1 for none. pageStart is a list row, or -1 for following the newest rows.
 */
#include "views/intraday/IntradayController.h"

#include <algorithm>

#include "platform/SessionValues.h"
#include "views/side/SidePanel.h"

namespace ostrel {
namespace {

struct CommandRow {
  int id;
  IntradayViewChange change;
};
// Each menu command and the view it asks for. A 0 keeps the current sub-chart or side kind. Both
// big-order commands open the same side panel.
const CommandRow kCommands[] = {
    {cmd::kTickDetails, {IntradayMode::Ticks, false, 0, 0}},
    {cmd::kPriceDetails, {IntradayMode::Minutes, false, 0, 0}},
    {cmd::kVolumeRatio, {IntradayMode::Chart, true, kSubVolumeRatio, 0}},
    {cmd::kBuySellForce, {IntradayMode::Chart, true, kSubBuySellForce, 0}},
    {cmd::kCapital, {IntradayMode::Chart, true, kSubCapital, 0}},
    {cmd::kCapitalNet, {IntradayMode::Chart, true, kSubCapitalNet, 0}},
    {cmd::kCapitalIn, {IntradayMode::Chart, true, kSubCapitalIn, 0}},
    {cmd::kCapitalOut, {IntradayMode::Chart, true, kSubCapitalOut, 0}},
    {cmd::kMainForce, {IntradayMode::Chart, true, kSubMainForce, 0}},
    {cmd::kMainVsRetail, {IntradayMode::Chart, true, kSubMainVsRetail, 0}},
    {cmd::kBigTrades, {IntradayMode::Chart, true, kSubBigTrades, 0}},
    {cmd::kTradeHeat, {IntradayMode::Chart, true, kSubTradeHeat, 0}},
    {cmd::kSkyEye, {IntradayMode::Chart, true, 0, static_cast<int>(SidePanelKind::BigOrders)}},
    {cmd::kBigOrderColumn, {IntradayMode::Chart, true, 0, static_cast<int>(SidePanelKind::BigOrders)}},
};

}  // namespace

// Linear search in table order, so the first row with a matching id wins.
std::optional<IntradayViewChange> intradayCommand(int id) {
  for (const CommandRow& row : kCommands)
    if (row.id == id) return row.change;
  return std::nullopt;
}

// An empty clock function falls back to serviceNow, which lets tests fix the time.
std::int64_t IntradayController::now() const { return services_.clock ? services_.clock() : serviceNow(); }

// The time is set before update so the rebuilt model sees it. Each call advances the label
// session, so after one paint with a quote, every later paint of any chart sharing the session is
// softened.
void IntradayController::changed() {
  model_.now = now();
  model_.update(labels().nextPaint(model_.showsStockQuote()));
  if (host_) host_->requestRepaint();
}

void IntradayController::resize(Rect cell) {
  model_.setCell(cell);
  changed();
}

// Without a data provider the old day stays, but the cursor, selection and list position are still
// reset.
void IntradayController::setStock(StockId id) {
  if (services_.data) model_.setDay(services_.data->day(id));
  model_.cursorMinute = -1;
  model_.selection.clear();
  model_.pageStart = -1;
  changed();
}

// Only a real change of mode resets the list page. std::max turns a negative sub-chart id into 0,
// which is stored as no sub-chart.
void IntradayController::setView(IntradayMode mode, int subChart, int sideKind) {
  if (mode != model_.mode) model_.pageStart = -1;
  model_.mode = mode;
  if (subChart != 0) model_.subChart = std::max(subChart, 0);  // a negative id asks for none
  if (sideKind != 0) model_.sideKind = static_cast<SidePanelKind>(sideKind);
  changed();
}

// Arrivals for another stock are dropped. When the minute count changes, the cursor is cleared
// rather than left pointing at a different minute.
void IntradayController::onDataArrived(StockId stock, SeriesKind kind) {
  if (stock != model_.day().id || !services_.data) return;
  services_.data->refresh(stock, kind);
  const std::size_t before = model_.day().minutes.size();
  model_.setDay(services_.data->day(stock));
  if (model_.day().minutes.size() != before) model_.cursorMinute = -1;
  changed();
}

void IntradayController::clearCursors() {
  model_.cursorMinute = -1;
  model_.selection.clear();
  model_.crossHairOn = false;
  model_.pointer = {-1, -1};
}

// Does nothing on an empty day. Otherwise the index is clamped into range. With Shift or Ctrl
// held, the index also joins the selection, once at most.
void IntradayController::moveCursor(int index, KeyModifiers modifiers) {
  const int count = static_cast<int>(model_.day().minutes.size());
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  if (modifiers.shift || modifiers.ctrl) {
    if (std::find(model_.selection.begin(), model_.selection.end(), index) == model_.selection.end())
      model_.selection.push_back(index);
  }
  model_.cursorMinute = index;
}

// A pageStart of -1 counts as 0 here. With page 20 and 50 rows, going forward from 40 gives 60,
// which wraps to 0; going back from 0 gives -20, which becomes -1.
void IntradayController::pageList(int direction) {
  const int page = model_.listGrid().pageSize();
  const int count = model_.listCount();
  int start = std::max(model_.pageStart, 0) + direction * page;
  // Out of the data: back past the first page shows the last one, forward past the last the first.
  if (start < 0) start = -1;
  else if (start >= count) start = 0;
  model_.pageStart = start;
}

void IntradayController::keyDown(ChartKey key, KeyModifiers modifiers) {
  const int count = static_cast<int>(model_.day().minutes.size());
  const bool chart = model_.mode == IntradayMode::Chart;
  switch (key) {
    case ChartKey::Left:
    case ChartKey::Right: {
      if (!chart) return;
      model_.crossHairOn = true;
      model_.pointer = {-1, -1};
      if (host_) host_->movePointerToScreenCorner();
      const int cursor = model_.cursorMinute;
      const bool left = key == ChartKey::Left;
      // Without a cursor, Left starts at the last minute and Right at the first.
      moveCursor(cursor < 0 ? (left ? count - 1 : 0) : cursor + (left ? -1 : 1), modifiers);
      break;
    }
    case ChartKey::Home:
    case ChartKey::End:
      if (!chart) return;
      model_.crossHairOn = true;
      moveCursor(key == ChartKey::Home ? 0 : count - 1, modifiers);
      break;
    case ChartKey::Up:
    case ChartKey::Down: {
      // A page of the rows shown, counted from the newest rows while the list follows them
      // (pageStart -1); reaching them again follows them again.
      const int rows = chart ? sideListRows(model_.sideKind, model_.layout().side, model_.day().id) : 0;
      if (rows <= 0) return;
      const int newest = std::max(0, sideListLength(model_.sideKind, model_.side()) - rows);
      // With 10 rows shown and a list of 35, newest is 25. Up while following gives 15. Down from
      // 15 gives 25, which reaches newest and returns to following.
      const int next = (model_.pageStart >= 0 ? model_.pageStart : newest) + (key == ChartKey::Up ? -rows : rows);
      model_.pageStart = next >= newest ? -1 : std::max(0, next);
      break;
    }
    case ChartKey::PageUp:
    case ChartKey::PageDown:
      if (chart) {
        // Returns before changed(), since this model is left unchanged.
        if (host_) host_->changeStock(key == ChartKey::PageUp ? -1 : 1);
        return;
      }
      pageList(key == ChartKey::PageUp ? -1 : 1);
      break;
    case ChartKey::Backspace:
      if (host_) host_->backStock();
      return;
    case ChartKey::Escape:
      // Escape leaves a list mode for the chart, then drops the cursors and the cross-hair.
      if (!chart) {
        model_.mode = IntradayMode::Chart;
        model_.pageStart = -1;
      }
      clearCursors();
      break;
    default: return;
  }
  changed();
}

void IntradayController::mouseWheel(int delta) {
  if (delta == 0) return;
  // Positive deltas act as Page Up, so in the chart they page to the previous stock.
  keyDown(delta > 0 ? ChartKey::PageUp : ChartKey::PageDown, {});
}

void IntradayController::mouseMove(const MouseInput& input) {
  if (model_.mode != IntradayMode::Chart) return;
  const int minute = model_.minuteAt(input.position);
  // A move outside the minutes that has the same pointer skips the repaint. Outside the minutes
  // the cursor stays where it was.
  if (minute < 0 && model_.pointer == input.position) return;
  model_.pointer = input.position;
  if (minute >= 0) model_.cursorMinute = minute;
  changed();
}

void IntradayController::leftButtonDown(const MouseInput& input) {
  if (model_.mode != IntradayMode::Chart) return;
  const int minute = model_.minuteAt(input.position);
  model_.pointer = input.position;
  if (minute >= 0) moveCursor(minute, input.modifiers);
  changed();
}

void IntradayController::leftDoubleClick(const MouseInput& input) {
  if (model_.mode != IntradayMode::Chart) return;
  // Turning the cross-hair off also drops the cursor and the pointer, so nothing stays marked.
  model_.crossHairOn = !model_.crossHairOn;
  if (model_.crossHairOn) {
    model_.pointer = input.position;
    const int minute = model_.minuteAt(input.position);
    if (minute >= 0) model_.cursorMinute = minute;
  } else {
    model_.cursorMinute = -1;
    model_.pointer = {-1, -1};
  }
  changed();
}

void IntradayController::rightButtonUp(const MouseInput&) {
  // Opening the menu changes nothing in the model, so there is no repaint.
  if (host_) host_->showContextMenu();
}

}  // namespace ostrel
