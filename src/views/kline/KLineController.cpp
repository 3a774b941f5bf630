/*
 * Turns user input, menu commands and data arrivals into changes of a K-line model, then asks the
 * host to repaint. Most handlers edit the model and end in changed(), which updates the model,
 * asks for earlier bars when the update reports the oldest bar reached, and requests a repaint.
 * Stock data goes from the data provider through readStock into the model. Formulas come from the
 * library and engine through bindMain and bindPane, and buildPanes keeps the pane list at a given
 * count. Period, adjustment and pane count are also written to the shared chart settings.
 */
#include "views/kline/KLineController.h"

#include <algorithm>
#include <cstdio>

#include "market/MarketTime.h"
#include "net/WebPaths.h"
#include "platform/CommandNumbers.h"
#include "views/common/ChartSettings.h"
#include "views/kline/PaneConfig.h"
#include "views/kline/ZoomLadder.h"

namespace ostrel {
namespace {

constexpr int kZoomSlotWidth = 15;  // a zoomed-in selection narrower than this per bar is widened
constexpr int kZoomOutSteps = 3;
// finishZoom stops widening bars once the pitch reaches this.
constexpr int kMaxPitch = 43;
// Ctrl+Left/Right moves the cursor by the visible bar count less this, but always by at least one
// bar.
constexpr int kCursorJumpMargin = 5;
// The order matches the indices of skin.buttons.
constexpr const char* kButtonImages[] = {"tech_close.png", "tech_add.png", "tech_tip.png"};  // KLineSkin::buttons
constexpr const char* kIconStrip = "biaoji.png";

ChartSettings& settings() { return *ChartSettings::instance(); }

// Only these kinds of arrival trigger a refresh and re-read in onDataArrived; the others are
// ignored.
bool refreshableKind(SeriesKind kind) {
  return kind == SeriesKind::Ticks || kind == SeriesKind::Day || kind == SeriesKind::F10 || kind == SeriesKind::Min5;
}

// An index has no board or finance panel: it starts on the tick panel instead.
SidePanelKind firstSidePanel(StockId stock) { return isIndex(stock) ? SidePanelKind::Ticks : SidePanelKind::Sectors; }

}  // namespace

// Period and adjustment start from the shared settings. Without an engine there is no main
// formula, and without an image source the model keeps its default skin.
KLineController::KLineController(KLineModel& model, KLineServices services, KLineHost* host)
    : model_(model), services_(std::move(services)), host_(host) {
  model_.period = settings().period();
  model_.adjustMode = settings().adjustMode();
  if (services_.engine) model_.setMainFormula(services_.engine->create(nullptr, formulaBars_));
  if (ImageSource* images = services_.images) {
    KLineSkin skin;
    for (std::size_t k = 0; k < std::size(kButtonImages); ++k) skin.buttons[k] = images->image(kButtonImages[k]);
    skin.icons = images->image(kIconStrip);
    model_.setSkin(std::move(skin));
  }
}

void KLineController::changed() {
  // update returns true when the range has reached the oldest loaded bar; earlier minute or daily
  // data is then requested with true, where loadStock passes false.
  const bool reachedOldest = model_.update(labels().nextPaint(model_.showsStockQuote()));
  if (reachedOldest && services_.data)
    services_.data->requestData(isMinutePeriod(model_.period) ? kEarlierMin5Request : kEarlierDailyRequest, true);
  if (host_) host_->requestRepaint();
}

void KLineController::readStock() {
  KLineDataProvider* data = services_.data;
  if (!data) return;
  KLineStock stock;
  stock.id = data->currentId();
  stock.name = data->stockName();
  stock.circulatingShares = data->circulatingShares();
  stock.financeReportDate = data->financeReportDate();
  stock.advanceDecline = data->advanceDecline();
  stock.events = data->exRights();
  stock.bars = data->bars(model_.period, model_.adjustMode);
  // Drawings keep traded prices: the factor of each bar turns them into the shown ones.
  if (model_.adjustMode != AdjustMode::None) {
    const std::vector<KBar> traded = data->bars(model_.period, AdjustMode::None);
    // Factors are kept only when both series have the same number of bars; otherwise priceFactors
    // stays empty. E.g. a shown close of 5.0 over a traded close of 10.0 gives 0.5, and a traded
    // close of 0 gives 1.
    if (traded.size() == stock.bars.size()) {
      for (std::size_t i = 0; i < traded.size(); ++i)
        stock.priceFactors.push_back(traded[i].close > 0 ? stock.bars[i].close / traded[i].close : 1.0f);
    }
  }
  // The id is read before the stock is moved into the model, for the side panel read below.
  const StockId id = stock.id;
  model_.setStock(std::move(stock));
  // Side data is read for the new stock and current period only when the provider offers a source.
  if (SidePanelSource* source = data->sidePanelSource()) model_.setSideData(source->read(id, model_.period));
}

void KLineController::bindMain(const std::u16string& name) {
  FormulaInstance* formula = model_.mainFormula();
  if (!formula) return;
  const FormulaDefinition* definition = nullptr;
  // The hold lives until the method returns, covering both the lookups and the bind.
  std::unique_ptr<FormulaLibraryHold> hold;
  if (services_.library) {
    hold = std::make_unique<FormulaLibraryHold>(*services_.library);
    definition = services_.library->findByName(name);
    // An unknown name falls back to the default main formula. Without a library, only the default
    // name is set and the formula keeps its old binding.
    if (!definition) definition = services_.library->findByName(kDefaultMainFormula);
  }
  model_.setMainName(definition ? definition->name : std::u16string(kDefaultMainFormula));
  if (definition) formula->bind(*definition);
  // Invalidated even when nothing was bound.
  formula->invalidate();
}

void KLineController::bindPane(KLinePane& pane, const std::u16string& name) {
  pane.name = name;
  // The old formula is dropped first, so any early return leaves the pane named but without a
  // formula.
  pane.formula.reset();
  pane.hasValues = false;
  if (!services_.engine || !services_.library) return;
  FormulaLibraryHold hold(*services_.library);
  const FormulaDefinition* definition = services_.library->findByName(name);
  if (!definition) return;  // the pane stays empty
  pane.formula = services_.engine->create(nullptr, formulaBars_);
  // A definition that fails to bind also leaves the pane without a formula.
  if (!pane.formula->bind(*definition)) pane.formula.reset();
}

void KLineController::buildPanes(int count, int index) {
  // A negative count becomes 0, and a count above the stored-pane limit becomes that limit.
  count = std::clamp(count, 0, ChartSettings::kMaxStoredPanes);
  // The main formula is rebound under its current name on every rebuild.
  bindMain(model_.mainFormulaName());
  auto& panes = model_.panes();
  // Index -1 trims panes from the end. A valid index removes just that pane, and only when the
  // count shrinks; a selection that now points past the end is cleared.
  if (index == -1) {
    while (static_cast<int>(panes.size()) > count) panes.pop_back();
  } else if (index >= 0 && index < static_cast<int>(panes.size()) && static_cast<int>(panes.size()) > count) {
    panes.erase(panes.begin() + index);
    if (model_.selectedPane >= static_cast<int>(panes.size())) model_.selectedPane = -1;
  }
  bool firstAdded = true;
  while (static_cast<int>(panes.size()) < count) {
    int p = static_cast<int>(panes.size());
    // Pane p takes its configured slot name, and the last slot serves every pane beyond it.
    std::u16string name = model_.paneFormulaNames[std::min(p, kPaneFormulaSlots - 1)];
    // A pane added beside others takes the first configured formula not shown yet.
    if (firstAdded && !panes.empty()) {
      for (const auto& candidate : model_.paneFormulaNames) {
        bool used = std::any_of(panes.begin(), panes.end(), [&](const auto& pane) { return pane->name == candidate; });
        if (!used) {
          name = candidate;
          break;
        }
      }
    }
    firstAdded = false;
    // With a valid index, the new pane goes right after that pane; e.g. Add on pane 1 of three
    // inserts at position 2.
    auto pane = std::make_unique<KLinePane>();
    bindPane(*pane, name);
    if (index >= 0 && index < static_cast<int>(panes.size())) panes.insert(panes.begin() + index + 1, std::move(pane));
    else panes.push_back(std::move(pane));
  }
  // The count is also stored in the shared settings, then every formula is invalidated and the
  // layout redone.
  settings().setPaneCount(count);
  model_.invalidateFormulas();
  model_.relayout();
}

void KLineController::resize(Rect client) {
  // An unchanged client rectangle causes no update.
  if (client == model_.client()) return;
  model_.setClient(client);
  changed();
}

void KLineController::loadStock() {
  KLineDataProvider* data = services_.data;
  if (!data) return;
  // Data for the current period is requested, then whatever the provider holds now is read.
  data->requestData(isMinutePeriod(model_.period) ? kMinutePeriodRequest : kDayPeriodRequest, false);
  readStock();
  // The tab list changes between an index and a stock, and with it the panel shown; any
  // other change of stock or period keeps the panel the user chose.
  const bool index = isIndex(model_.stock());
  if (shownIndex_ != index) {
    model_.sidePanel = firstSidePanel(model_.stock());
    shownIndex_ = index;
  }
  // The visible range, selection and interval start empty for the new data.
  model_.range = {};
  model_.selection.clear();
  // Another period shows another family of drawings; another stock has drawings of its own.
  DrawingEdit& edit = model_.drawingEdit;
  // Only the toolbar's visibility and the chosen tool survive; a drawing being placed or selected
  // is dropped.
  DrawingEdit fresh;
  fresh.toolbarShown = edit.toolbarShown;
  fresh.tool = edit.tool;
  edit = std::move(fresh);
  model_.interval = {};
  // Drawings are reloaded only when the stock differs from the one they were loaded for.
  if (model_.stock() != drawingsStock_) loadDrawings();
}

void KLineController::setStock() {
  loadStock();
  changed();
}

void KLineController::setPeriod(KPeriod period) {
  settings().setPeriod(period);
  model_.period = period;
  setStock();
}

void KLineController::setAdjustMode(AdjustMode mode) {
  // An unchanged mode does nothing. Another mode re-reads the bars without requesting data and
  // keeps the visible range.
  if (mode == model_.adjustMode) return;
  settings().setAdjustMode(mode);
  model_.adjustMode = mode;
  readStock();
  changed();
}

void KLineController::setPaneCount(int count, int index) {
  buildPanes(count, index);
  changed();
}

void KLineController::setSidePanel(SidePanelKind kind) {
  model_.sidePanel = kind;
  changed();
}

void KLineController::selectFormula(int id) {
  FormulaLibrary* library = services_.library;
  if (!library) return;
  std::u16string name;
  bool mainChart = false;
  {
    FormulaLibraryHold hold(*library);
    const FormulaDefinition* definition = library->findById(id);
    if (!definition) return;
    name = definition->name;
    // A drawTarget of 1 sends the formula to the main chart; any other value sends it to a pane.
    mainChart = definition->drawTarget == 1;
  }
  if (mainChart) {
    bindMain(name);
  } else {
    // With no panes, one is built first. The formula then replaces the selected pane, or the last
    // pane when none is selected.
    if (model_.panes().empty()) buildPanes(1, -1);
    int count = static_cast<int>(model_.panes().size());
    int target = model_.selectedPane >= 0 && model_.selectedPane < count ? model_.selectedPane : count - 1;
    bindPane(*model_.panes()[target], name);
  }
  model_.invalidateFormulas();
  changed();
}

void KLineController::onDataArrived(StockId stock, SeriesKind kind) {
  KLineDataProvider* data = services_.data;
  // Arrivals for another stock, without a provider, or of a kind that is not refreshable are
  // ignored.
  if (stock != model_.stock() || !data || !refreshableKind(kind)) return;
  std::size_t before = model_.bars().size();
  data->refresh(kind);
  readStock();
  std::size_t after = model_.bars().size();
  VisibleRange& range = model_.range;
  // When bars were added and a cursor is shown, the range and cursor shift by the added count;
  // e.g. 200 bars becoming 203 move first, last and cursor up by 3. Any other change of size
  // resets the range, and an unchanged size keeps it.
  if (after > before && range.cursor >= 0) {
    int added = static_cast<int>(after - before);
    range.first += added;
    range.last += added;
    range.cursor += added;
  } else if (after != before) {
    range = {};
  }
  changed();
}

void KLineController::savePanes() {
  savedPaneNames_ = model_.paneFormulaNames;
  savedMainName_ = model_.mainFormulaName();
}

void KLineController::restorePanes() {
  // Does nothing until savePanes has stored a non-empty list of names.
  if (savedPaneNames_.empty()) return;
  model_.paneFormulaNames = savedPaneNames_;
  bindMain(savedMainName_);
  int count = static_cast<int>(model_.panes().size());
  // Clearing first makes buildPanes create every pane anew from the restored names, at the same
  // count.
  model_.panes().clear();
  buildPanes(count, -1);
  changed();
}

void KLineController::previousStock() {
  if (services_.data && services_.data->previousStock()) setStock();
}

void KLineController::nextStock() {
  if (services_.data && services_.data->nextStock()) setStock();
}

void KLineController::backStock() {
  if (services_.data && services_.data->backStock()) setStock();
}

void KLineController::setCursor(int index, KeyModifiers modifiers) {
  // An index outside the bars is ignored, leaving the selection and range as they were.
  if (index < 0 || index >= static_cast<int>(model_.bars().size())) return;
  std::vector<int>& selection = model_.selection;
  auto add = [&](int i) {
    if (std::find(selection.begin(), selection.end(), i) == selection.end()) selection.push_back(i);
  };
  VisibleRange r = model_.range;
  if (modifiers.shift) {
    // Shift selects every bar between the current cursor and the new index, or just the index when
    // there is no cursor. Ctrl adds the one bar, and a plain move clears the selection. add keeps
    // the selection free of duplicates.
    int from = r.cursor >= 0 ? r.cursor : index;
    for (int i = std::min(from, index); i <= std::max(from, index); ++i) add(i);
  } else if (modifiers.ctrl) {
    add(index);
  } else {
    selection.clear();
  }
  // The window follows a cursor that leaves it, keeping its width.
  int width = r.last - r.first;
  // E.g. with a range of 10 to 49, index 60 gives 21 to 60, and index 5 gives 5 to 44.
  if (r.first >= 0 && index < r.first) {
    r.first = index;
    r.last = index + width;
  } else if (r.last >= 0 && index > r.last) {
    r.last = index;
    r.first = index - width;
  }
  r.cursor = index;
  model_.range = r;
}

void KLineController::moveCursorBy(int delta, KeyModifiers modifiers) {
  int count = static_cast<int>(model_.bars().size());
  if (count == 0) return;
  const VisibleRange& r = model_.range;
  // Without a cursor, a move left starts from the last visible bar and a move right from the
  // first. With no range either, it starts from the last bar. The target is clamped to the bars.
  int from = r.cursor >= 0 ? r.cursor : (delta < 0 ? r.last : r.first);
  if (from < 0) from = count - 1;
  setCursor(std::clamp(from + delta, 0, count - 1), modifiers);
}

void KLineController::leaveCursorMode() {
  model_.crossHairOn = false;
  model_.range.cursor = -1;
  model_.pointer = {-1, -1};
  model_.selection.clear();
}

void KLineController::keyDown(ChartKey key, KeyModifiers modifiers) {
  // A key that the drawing tools take is not seen by the chart.
  if (drawingKey(key, modifiers)) return changed();
  switch (key) {
    case ChartKey::PageUp: return previousStock();
    case ChartKey::PageDown: return nextStock();
    case ChartKey::Backspace: return backStock();
    default: break;
  }
  VisibleRange& range = model_.range;
  int count = static_cast<int>(model_.bars().size());
  int visible = range.last >= range.first && range.first >= 0 ? range.last - range.first + 1 : 0;
  // E.g. 40 visible bars give a jump of 35, and 6 or fewer give 1.
  int jump = std::max(visible - kCursorJumpMargin, 1);
  switch (key) {
    case ChartKey::Left:
    case ChartKey::Right: {
      int sign = key == ChartKey::Left ? -1 : 1;
      if (modifiers.ctrl) {
        moveCursorBy(sign * jump, {});
      } else {
        // A plain arrow turns the cross-hair on and detaches it from the mouse pointer, which the
        // host moves out of the way.
        model_.crossHairOn = true;
        model_.pointer = {-1, -1};
        if (host_) host_->movePointerToScreenCorner();
        moveCursorBy(sign, modifiers);
      }
      break;
    }
    case ChartKey::Home:
      // Ctrl+Home resets the range; plain Home moves a shown cursor to the first visible bar.
      if (modifiers.ctrl) range = {};
      else if (range.cursor >= 0) setCursor(range.first, {});
      break;
    case ChartKey::End:
      if (modifiers.ctrl) {
        if (count > 0) {
          model_.selection.clear();
          // Ctrl+End shows the first bars, as many as fit (at least one, at most all of them),
          // with the cursor on bar 0.
          range = {0, std::min(std::max(model_.fitCount(), 1), count) - 1, 0};
        }
      } else if (range.cursor >= 0) {
        setCursor(range.last >= 0 ? range.last : count - 1, {});
      }
      break;
    case ChartKey::Up: model_.barPitch = zoomIn(model_.barPitch); break;
    case ChartKey::Down: model_.barPitch = zoomOut(model_.barPitch); break;
    case ChartKey::Escape: leaveCursorMode(); break;
    case ChartKey::F8: {
      // Steps to the next period, wrapping from Year back to Min5, and reloads through loadStock.
      int next = static_cast<int>(model_.period) + 1;
      if (next > static_cast<int>(KPeriod::Year)) next = static_cast<int>(KPeriod::Min5);
      model_.period = static_cast<KPeriod>(next);
      settings().setPeriod(model_.period);
      loadStock();
      break;
    }
    // Other keys cause no update.
    default: return;
  }
  changed();
}

void KLineController::mouseWheel(int delta) {
  // A wheel turn up goes to the previous stock and down to the next one; zero does nothing.
  if (delta > 0) previousStock();
  else if (delta < 0) nextStock();
}

void KLineController::leftButtonDown(const MouseInput& input) {
  Point p = input.position;
  // A press goes to the first of these that takes it: a pane button, a splitter, the drawing tools
  // or the interval tool, and otherwise the chart itself.
  if (int button = model_.buttonAt(p); button >= 0) {
    model_.pressedButton = button;
  } else if (int splitter = model_.splitterAt(p); splitter >= 0) {
    model_.drag.splitter = splitter;
    model_.drag.splitterY = p.y;
    if (host_) host_->setMouseCapture(true);
  } else if (drawingPress(input) || intervalPress(input)) {
  } else {
    int bar = model_.barAt(p);
    // In cross-hair mode a click moves the cursor and the pointer. A press in the main drawing
    // area over a bar also starts a zoom drag with the mouse captured.
    if (model_.crossHairOn) {
      if (bar >= 0) setCursor(bar, input.modifiers);
      model_.pointer = p;
    }
    const Rect& drawing = model_.layout().mainDrawing;
    // A press in a pane selects it; one in the main drawing area clears the selection.
    if (int pane = model_.paneAt(p); pane >= 0) model_.selectedPane = pane;
    else if (drawing.contains(p)) model_.selectedPane = -1;
    if (model_.crossHairOn && bar >= 0 && drawing.contains(p)) {
      model_.drag.zooming = true;
      model_.drag.zoomStart = model_.drag.zoomEnd = p;
      if (host_) host_->setMouseCapture(true);
    }
  }
  changed();
}

std::string KLineController::markTip(int mark) const {
  // mark must index marks(); mouseMove passes only an index it found there.
  const ExRightsRecord& e = model_.marks()[mark].event;
  std::tm tm = marketTime(e.date);
  char line[128];
  std::string tip = "权息资料变动\r\n";
  std::snprintf(line, sizeof line, "除权,除息:%d/%d/%d\r\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  tip += line;
  // Each of the three event parts is listed only when above 0.0001, with its amount multiplied by
  // ten.
  if (e.cashDividend > 0.0001) {
    std::snprintf(line, sizeof line, "每10派现金:%.3f元\r\n", e.cashDividend * 10.0);
    tip += line;
  }
  if (e.bonusShares > 0.0001) {
    std::snprintf(line, sizeof line, "每10股送股比例:%.3f股\r\n", e.bonusShares * 10.0);
    tip += line;
  }
  if (e.rightsShares > 0.0001) {
    std::snprintf(line, sizeof line, "每10股配股:%.3f股,股价:%.3f\r\n", e.rightsShares * 10.0,
                  static_cast<double>(e.rightsPrice));
    tip += line;
  }
  return tip;
}

void KLineController::mouseMove(const MouseInput& input) {
  Point p = input.position;
  model_.hoverButton = model_.buttonAt(p);
  KLineDrag& drag = model_.drag;
  // A splitter drag only tracks y here; the splitter moves on release.
  if (drag.splitter >= 0) drag.splitterY = p.y;
  if (drawingMove(p) || intervalMove(p)) return changed();

  int mark = -1;
  // When marks overlap, the last one containing the point wins. The tip changes only when the
  // hovered mark changes, and it is sent empty when no mark is hovered.
  for (std::size_t i = 0; i < model_.marks().size(); ++i)
    if (model_.marks()[i].hit.contains(p)) mark = static_cast<int>(i);
  if (mark != model_.hoverMark) {
    model_.hoverMark = mark;
    if (host_) host_->showTip(mark >= 0 ? markTip(mark) : std::string());
  }
  // The resize shape shows over a splitter and for the whole of a splitter drag.
  if (host_)
    host_->setPointerShape(model_.splitterAt(p) >= 0 || drag.splitter >= 0 ? PointerShape::ResizeVertical
                                                                            : PointerShape::Arrow);
  if (drag.zooming) {
    // The moving corner stays one pixel inside the bars' area.
    const Rect& area = model_.layout().mainDrawing;
    drag.zoomEnd = {std::clamp(p.x, area.left + 1, area.right - 2), std::clamp(p.y, area.top + 1, area.bottom - 2)};
  }
  // In cross-hair mode the cursor follows the pointer whenever the pointer is over a bar.
  if (model_.crossHairOn) {
    if (int bar = model_.barAt(p); bar >= 0) model_.range.cursor = bar;
    model_.pointer = p;
  }
  changed();
}

void KLineController::leftButtonUp(const MouseInput& input) {
  Point p = input.position;
  int released = -1;
  // A release goes to its first owner: the drawing or interval tools, then a pressed button, then
  // a splitter drag, then a zoom drag.
  if (drawingRelease(p) || intervalRelease(p)) {
  } else if (model_.pressedButton >= 0) {
    // A button acts only when released over the same button it was pressed on; the press is
    // cleared either way.
    if (model_.buttonAt(p) == model_.pressedButton) released = model_.pressedButton;
    model_.pressedButton = -1;
  } else if (model_.drag.splitter >= 0) {
    int splitter = model_.drag.splitter;
    model_.drag.splitter = -1;
    // The splitter moves to the release height, not the last tracked one.
    model_.moveSplitter(splitter, p.y);
    if (host_) host_->setMouseCapture(false);
  } else if (model_.drag.zooming) {
    finishZoom(p);
    if (host_) host_->setMouseCapture(false);
  }
  // The button acts only after the press state is cleared.
  if (released >= 0) releaseButton(released);
  changed();
}

void KLineController::releaseButton(int button) {
  const PaneButton& b = model_.buttons()[button];
  // While one pane is shown alone, the buttons act on that pane, and closing or adding returns to
  // showing all panes.
  int pane = model_.singlePane >= 0 ? model_.singlePane : b.pane;
  int count = static_cast<int>(model_.panes().size());
  switch (b.kind) {
    case PaneButtonKind::Close:
      // Close removes exactly the acted-on pane.
      if (count >= 1) {
        model_.singlePane = -1;
        buildPanes(count - 1, pane);
      }
      break;
    case PaneButtonKind::Add:
      // Add inserts after the acted-on pane, up to kMaxPanes.
      if (count <= kMaxPanes - 1) {
        model_.singlePane = -1;
        buildPanes(count + 1, pane);
      }
      break;
    case PaneButtonKind::Tip: {
      // The tip page gets the pane's formula id, or 0 when the pane has no formula or is out of
      // range.
      const FormulaInstance* formula = pane < count ? model_.panes()[pane]->formula.get() : nullptr;
      const std::string url = webAddress(services_.contentBase + "/", WebPage::IndicatorTip,
                                         {{"formula", std::to_string(formula ? formula->formulaId() : 0)}});
      if (host_) host_->openUrl(url);
      break;
    }
  }
}

void KLineController::finishZoom(Point end) {
  model_.drag.zooming = false;
  const Rect& column = model_.layout().chartColumn;
  const VisibleRange& range = model_.range;
  // A point left of the chart column counts as the first visible bar, right of it as the last.
  auto barOf = [&](Point p) {
    if (p.x < column.left) return range.first;
    if (p.x >= column.right) return range.last;
    return model_.barAt(p);
  };
  int b = barOf(model_.drag.zoomStart);
  int c = barOf(end);
  // An empty or single-bar selection does nothing. A selection dragged right to left zooms out
  // three steps instead.
  if (b < 0 || c < 0 || b == c) return;
  if (b > c) {
    for (int i = 0; i < kZoomOutSteps; ++i) model_.barPitch = zoomOut(model_.barPitch);
    return;
  }
  // A narrow selection widens on both sides so that its bars are not drawn too wide.
  int w = column.width();
  if ((c - b + 1) * kZoomSlotWidth < w) {
    // E.g. bars 10 to 14 in a 300-pixel column: 5 × 15 = 75 < 300, so widen = (-75 + 300) / 30 + 1
    // = 8, giving bars 2 to 22, whose 21 × 15 = 315 reaches the width.
    int widen = ((b - c - 1) * kZoomSlotWidth + w) / (2 * kZoomSlotWidth) + 1;
    b -= widen;
    c += widen;
  }
  // The widened range is clamped to the loaded bars.
  b = std::max(b, 0);
  c = std::min(c, static_cast<int>(model_.bars().size()) - 1);
  int oldSpan = range.last - range.first;
  int oldPitch = model_.barPitch;
  VisibleRange next{b, c, range.cursor};
  // A cursor outside the new range is dropped.
  if (next.cursor < b || next.cursor > c) next.cursor = -1;
  // The pitch grows until the new span at that pitch is at least as wide as the old span at the
  // old pitch, or until it reaches kMaxPitch; e.g. an old span of 99 at pitch 6 needs a new span
  // of 20 to reach 594 pixels.
  while ((c - b) * model_.barPitch < oldPitch * oldSpan && model_.barPitch < kMaxPitch)
    model_.barPitch = zoomIn(model_.barPitch);
  model_.range = next;
}

void KLineController::leftDoubleClick(const MouseInput& input) {
  Point p = input.position;
  // A double click toggles the cross-hair. Over a pane, it also toggles that pane being shown
  // alone and places the buttons again.
  model_.crossHairOn = !model_.crossHairOn;
  if (int pane = model_.paneAt(p); pane >= 0) {
    model_.singlePane = model_.singlePane >= 0 ? -1 : pane;
    model_.placeButtons();
  }
  if (model_.crossHairOn) {
    if (int bar = model_.barAt(p); bar >= 0) model_.range.cursor = bar;
  } else {
    model_.range.cursor = -1;
    model_.pointer = {-1, -1};
  }
  changed();
}

void KLineController::rightButtonUp(const MouseInput& input) {
  int handle = -1;
  // A right click can hit a drawing only when none is being placed and the axes can map points.
  // The drawing is selected and repainted before its menu opens.
  if (model_.drawingEdit.placing < 0 && model_.axes().usable()) {
    if (int hit = drawingAt(input.position, &handle); hit >= 0) {
      model_.drawingEdit.selected = hit;
      changed();
      if (host_) host_->showDrawingMenu();
      return;
    }
  }
  // The view's own period and adjustment: another view may have changed the shared ones.
  if (host_) host_->showContextMenu(chartMenuChecks(model_.period, settings().paneCount(), model_.adjustMode));
}

bool KLineController::command(int id) {
  // Ids above kPeriodBase map to periods by offset, up to Year; the base itself is no period.
  // Pane-count ids map inclusively to counts 0 to kMaxPanes.
  if (id > cmd::kPeriodBase && id <= cmd::kPeriodBase + static_cast<int>(KPeriod::Year)) {
    setPeriod(static_cast<KPeriod>(id - cmd::kPeriodBase));
  } else if (id >= cmd::kPaneCountBase && id <= cmd::kPaneCountBase + kMaxPanes) {
    setPaneCount(id - cmd::kPaneCountBase, -1);
  } else if (id == cmd::kAdjustNone) {
    setAdjustMode(AdjustMode::None);
  } else if (id == cmd::kAdjustBackward) {
    setAdjustMode(AdjustMode::Backward);
  } else if (id == cmd::kAdjustForward) {
    setAdjustMode(AdjustMode::Forward);
  } else if (drawingCommand(id)) {
    changed();
  } else {
    return false;
  }
  return true;
}

}  // namespace ostrel
