/*
 * Draws a candlestick chart with a main formula over it, indicator panes below, an info box and a
 * cross-hair, and turns keys, clicks, drags and menu commands into changes of visible range, bar
 * pitch, pane layout and formula choice. The view's state is kept under mutex_: the public entry
 * points lock it, change state, then ask host_ to repaint after releasing it. Painter runs inside
 * draw under the same lock and writes range_, scale_ and marks_, which the mouse hit tests read
 * afterwards. Panes are bound to formulas by name through the library, their layout comes from
 * relayout then placeButtons, and the pane names are written back to the config file when the view
 * is destroyed.
 */
#include "views/KLineView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "market/Format.h"
#include "market/MarketTime.h"
#include "platform/TextCodec.h"
#include "platform/Trace.h"
#include "views/BarGeometry.h"
#include "views/ChartPalette.h"
#include "views/ChartSettings.h"
#include "views/PaneConfig.h"
#include "views/ValueGrid.h"
#include "views/ZoomLadder.h"

namespace ostrel {
namespace {

constexpr Font kSong12{FontFace::Song, 12, kFontWeightNormal};
constexpr Font kSong14{FontFace::Song, 14, kFontWeightNormal};
constexpr Font kMarkFont{FontFace::Song, 12, kFontWeightSemiBold};
constexpr Font kSystem12{FontFace::System, 12, kFontWeightNormal};
constexpr Font kSystem10{FontFace::System, 10, kFontWeightNormal};
// Shown in the chart column while bars_ is empty.
constexpr const char* kNoDataText = "行情数据获取中...";
// Height of a pane's title row; valueUnderPointer maps values only below it.
constexpr int kPaneTitleRow = 17;
// Pixels on either side of a boundary that count as its splitter; in single-pane mode only the
// band above the shown pane counts.
constexpr int kSplitterBand = 5;
// A dragged zoom span giving each bar fewer than this many pixels of the column is widened on both
// sides by finishZoom.
constexpr int kZoomSlotWidth = 15;
// A right-to-left zoom drag zooms out by this many ladder steps.
constexpr int kZoomOutSteps = 3;
// finishZoom stops zooming in at this bar pitch.
constexpr int kMaxPitch = 43;
// storeRange asks for earlier bars when the first shown index is below 60 and the range spans more
// than 20 bars.
constexpr int kEarlierBarsThreshold = 60;
constexpr int kEarlierBarsMinVisible = 20;
// Ctrl+Left/Right jumps the visible bar count minus this, at least one bar.
constexpr int kCursorJumpMargin = 5;
// extremeLabel puts a label on the left of its bar only past bar 10 and within the last 8 shown
// bars.
constexpr int kExtremeLabelLeftMinIndex = 10;
constexpr int kExtremeLabelLastBars = 8;
constexpr Color kLabelBoxFill{0, 0, 128};
constexpr std::int64_t kMarketOffset = 28800;

// The three buttons of a pane, in button order, with their place right of the pane's
// right edge and the size used when the skin image is missing.
struct ButtonKind {
  const char* image;
  const char* caption;
  int offsetFromRight;
  Size fallback;
};
// buttons_ holds three buttons per pane in this order, so button i belongs to pane i / 3 and is
// kind i % 3: 0 removes the pane, 1 adds one, 2 opens the formula help.
constexpr ButtonKind kButtonKinds[] = {
    {"tech_close.png", "", 22, {16, 16}},
    {"tech_add.png", "", 40, {16, 16}},
    {"tech_tip.png", "指标说明", 106, {64, 16}},
};
// Skin images hold four frames side by side; buttons() draws frame 1 normally, 2 on hover and 3
// when pressed under the pointer.
constexpr int kButtonFrames = 4;
constexpr Color kCaptionNormal{255, 255, 0};
constexpr Color kCaptionActive{255, 0, 0};

// A caption and its value's offsets from the info box top; the rows match, in order, the values
// infoBox builds.
struct InfoRow {
  const char* caption;
  int captionY;
  int valueY;
};
constexpr InfoRow kInfoRows[] = {
    {"时间", 4, 18},    {"开盘", 36, 50},   {"最高", 68, 82},   {"最低", 100, 114},
    {"收盘", 132, 146}, {"涨跌", 164, 178}, {"涨幅", 196, 210}, {"振幅", 228, 242},
    {"总手", 260, 274}, {"金额(万)", 292, 306}, {"换手", 324, 338},
};

// Formats one double with a printf pattern; output past 63 characters is cut.
std::string format(const char* fmt, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, v);
  return buffer;
}

std::tm marketTm(std::int32_t t) { return marketTime(t); }

// Empty when strftime's output does not fit 64 bytes or is itself empty.
std::string formatBarTime(std::int32_t t, const char* fmt) {
  std::tm tm = marketTm(t);
  char buffer[64];
  if (std::strftime(buffer, sizeof buffer, fmt, &tm) == 0) return {};
  return buffer;
}

// Period, adjust mode and pane count are read and written through ChartSettings::instance(), not
// held by the view.
ChartSettings& settings() { return *ChartSettings::instance(); }

// Maps the stored mode: 2 is backward, 3 forward, anything else (1 included) none.
AdjustMode adjustModeOf(int mode) {
  if (mode == 2) return AdjustMode::Backward;
  if (mode == 3) return AdjustMode::Forward;
  return AdjustMode::None;
}

// Only these series kinds make onDataArrived refresh and reload the bars; any other kind is
// ignored.
bool refreshableKind(SeriesKind kind) {
  return kind == SeriesKind::Ticks || kind == SeriesKind::Day || kind == SeriesKind::F10 || kind == SeriesKind::Min5;
}

}  // namespace

// One indicator pane: its area, its formula instance (null when the name is not in the library or
// does not bind) and its painter.
struct KLineView::Pane {
  Rect rect;
  std::u16string name;  // the formula name the pane was built with
  std::unique_ptr<FormulaInstance> formula;
  FormulaPainter painter;
  explicit Pane(ImageSource* images) : painter(images) {}
};

// rect comes from placeButtons; with a null or empty image the kind's fallback size is used and no
// image is drawn.
struct KLineView::Button {
  Rect rect;
  int kind = 0;  // index into kButtonKinds
  std::shared_ptr<const Image> image;
};

// Reads the stored pane config under the lock, falling back to the default main formula and pane
// count, builds the panes and, with a data provider, loads the current stock; setStock takes
// mutex_ again while it is already held here.
KLineView::KLineView(KLineServices services, KLineHost* host)
    : services_(std::move(services)), host_(host), barPitch_(kDefaultBarPitch), mainPainter_(services_.images) {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> stored;
  mainName_ = kDefaultMainFormula;
  int count = kDefaultPaneCount;
  if (auto config = readPaneConfig(services_.paneConfigPath)) {
    stored = config->names;
    count = config->paneCount;
    if (!config->mainFormula.empty()) mainName_ = config->mainFormula;
  }
  // The names new panes take by slot, indexed up to kPaneFormulaSlots - 1.
  paneFormulaNames_ = ::ostrel::paneFormulaNames(stored);
  // mainFormula_ stays null without an engine, and bindMain then does nothing.
  if (services_.engine) mainFormula_ = services_.engine->create(nullptr);
  bindMain(mainName_);
  // Index -1 grows or trims at the end.
  buildPanes(count, -1);
  if (services_.data) setStock();
}

// Saves the pane layout as the view goes away.
KLineView::~KLineView() {
  std::lock_guard lock(mutex_);
  writeConfig();
}

// For each pane the name of the formula it is bound to is written, or the slot's default name when
// the pane has no bound formula or the library has no name for its id; the main name is written
// only if the library still finds it, and empty otherwise. Nothing happens without a config path.
void KLineView::writeConfig() {
  if (services_.paneConfigPath.empty()) return;
  std::vector<std::u16string> names;
  bool mainKnown = false;
  {
    // The library is held only while names are looked up; the file is written after the hold ends.
    std::unique_ptr<FormulaLibraryHold> hold;
    if (services_.library) hold = std::make_unique<FormulaLibraryHold>(*services_.library);
    for (std::size_t i = 0; i < panes_.size(); ++i) {
      std::u16string name;
      if (services_.library && panes_[i]->formula && panes_[i]->formula->isBound())
        name = services_.library->nameById(panes_[i]->formula->formulaId());
      // Panes past the last slot fall back to the last slot's name.
      if (name.empty()) name = paneFormulaNames_[std::min<std::size_t>(i, kPaneFormulaSlots - 1)];
      names.push_back(name);
    }
    mainKnown = services_.library && services_.library->findByName(mainName_);
  }
  if (!writePaneConfig(services_.paneConfigPath, names, mainKnown ? mainName_ : std::u16string()))
    trace("-> techwin.conf could not be written");
}

// Binds the main formula to name, or to kDefaultMainFormula when the library lacks name. mainName_
// becomes the name actually found; without a library, or with neither definition, it becomes the
// default and nothing is bound.
void KLineView::bindMain(const std::u16string& name) {
  if (!mainFormula_) return;
  const FormulaDefinition* definition = nullptr;
  std::unique_ptr<FormulaLibraryHold> hold;
  if (services_.library) {
    hold = std::make_unique<FormulaLibraryHold>(*services_.library);
    definition = services_.library->findByName(name);
    if (!definition) definition = services_.library->findByName(kDefaultMainFormula);
  }
  mainName_ = definition ? definition->name : std::u16string(kDefaultMainFormula);
  if (definition) mainFormula_->bind(*definition);
}

// The pane keeps the requested name even when binding fails, so paneNames() and buildPanes' search
// for an unused name still see it.
void KLineView::bindPane(Pane& pane, const std::u16string& name) {
  pane.name = name;
  pane.formula.reset();
  if (!services_.engine || !services_.library) return;
  FormulaLibraryHold hold(*services_.library);
  const FormulaDefinition* definition = services_.library->findByName(name);
  if (!definition) return;  // the pane stays empty
  pane.formula = services_.engine->create(nullptr);
  // A definition that fails to bind also leaves the pane empty.
  if (!pane.formula->bind(*definition)) pane.formula.reset();
}

// Brings panes_ to count, clamped to 0..kMaxStoredPanes. Index -1 trims or appends at the end; the
// index of an existing pane removes that pane when shrinking, or inserts new panes right after it
// when growing. Example: three panes, count 4, index 1: the new pane goes in at position 2.
void KLineView::buildPanes(int count, int index) {
  count = std::clamp(count, 0, ChartSettings::kMaxStoredPanes);
  // Rebinds the main formula by mainName_, which restorePanes sets just before calling here.
  bindMain(mainName_);
  if (index == -1) {
    while (static_cast<int>(panes_.size()) > count) panes_.pop_back();
  } else if (index >= 0 && index < static_cast<int>(panes_.size()) && static_cast<int>(panes_.size()) > count) {
    // Only the pane at index is removed, even when count is more than one below the size.
    panes_.erase(panes_.begin() + index);
    // Cleared only when it now points past the end; a selection below the removed index keeps its
    // number.
    if (selectedPane_ >= static_cast<int>(panes_.size())) selectedPane_ = -1;
  }
  bool firstAdded = true;
  while (static_cast<int>(panes_.size()) < count) {
    int p = static_cast<int>(panes_.size());
    std::u16string name = paneFormulaNames_[std::min(p, kPaneFormulaSlots - 1)];
    // The first pane added beside existing ones takes the first slot name no pane uses yet, when
    // one exists; any others take their slot's default.
    if (firstAdded && !panes_.empty()) {
      for (const auto& candidate : paneFormulaNames_) {
        bool used = std::any_of(panes_.begin(), panes_.end(), [&](const auto& pane) { return pane->name == candidate; });
        if (!used) {
          name = candidate;
          break;
        }
      }
    }
    firstAdded = false;
    auto pane = std::make_unique<Pane>(services_.images);
    bindPane(*pane, name);
    if (index >= 0 && index < static_cast<int>(panes_.size())) panes_.insert(panes_.begin() + index + 1, std::move(pane));
    else panes_.push_back(std::move(pane));
  }
  // Stored in the settings, where rightButtonUp reads it for the menu check mark.
  settings().setPaneCount(count);
  // Formulas are invalidated and the layout redone after each change, since the pane rects come
  // from layoutKLine by pane count.
  recomputeFormulas();
  relayout();
}

// layoutKLine splits client_ among the chart and the panes; the pane rects copied here can then be
// moved by finishSplitter until the next relayout resets them.
void KLineView::relayout() {
  layout_ = layoutKLine(client_, static_cast<int>(panes_.size()));
  for (std::size_t i = 0; i < panes_.size(); ++i) panes_[i]->rect = layout_.panes[i];
  placeButtons();
}

// Rebuilt from scratch after each layout change, three buttons per pane, which buttonAt, buttons()
// and releaseButton rely on.
void KLineView::placeButtons() {
  buttons_.clear();
  for (std::size_t p = 0; p < panes_.size(); ++p) {
    // In single-pane mode the shown pane's buttons sit where pane 0's are.
    Rect r = singlePane_ >= 0 ? panes_.front()->rect : panes_[p]->rect;
    for (int k = 0; k < 3; ++k) {
      const ButtonKind& kind = kButtonKinds[k];
      Button b;
      b.kind = k;
      if (services_.images) b.image = services_.images->image(kind.image);
      Size size = kind.fallback;
      // With an image a button is one frame wide. Example: a 64-pixel-wide strip gives 16-pixel
      // buttons.
      if (b.image && !b.image->isNull()) size = {b.image->width() / kButtonFrames, b.image->height()};
      // Placed 2 pixels below the pane top, offsetFromRight pixels left of its right edge.
      b.rect = Rect::fromSize({r.right - kind.offsetFromRight, r.top + 2}, size);
      buttons_.push_back(b);
    }
  }
}

// While frozen, draw paints nothing.
void KLineView::setFrozen(bool frozen) {
  std::lock_guard lock(mutex_);
  frozen_ = frozen;
}

// Reloads the stock's id, name, circulating shares, ex-rights events and its bars for the stored
// period and adjust mode; callers hold the lock and invalidate the formulas themselves.
void KLineView::loadBars() {
  KLineDataProvider* data = services_.data;
  if (!data) return;
  stock_ = data->currentId();
  stockName_ = data->stockName();
  circulatingShares_ = data->circulatingShares();
  events_ = data->exRights();
  bars_ = data->bars(settings().period(), adjustModeOf(settings().adjustMode()));
}

void KLineView::recomputeFormulas() {
  if (mainFormula_) mainFormula_->invalidate();
  for (auto& pane : panes_)
    if (pane->formula) pane->formula->invalidate();
}

void KLineView::updateSidePanelForStock() {
  // An index has no board or finance panel: it starts on the tick panel instead.
  sidePanelKind_ = isIndex(stock_) ? kIndexSidePanel : kDefaultSidePanel;
}

// Requests minute or day data, reloads, and clears the range and selection, so the next paint fits
// a fresh range to the new bars. Also reached with mutex_ already held, from setPeriod, keyDown,
// F8 and the constructor.
void KLineView::setStock() {
  std::lock_guard lock(mutex_);
  if (!services_.data) return;
  int period = settings().period();
  services_.data->requestData(isMinutePeriod(period) ? kMinutePeriodRequest : kDayPeriodRequest, false);
  loadBars();
  updateSidePanelForStock();
  recomputeFormulas();
  range_ = {};
  selection_.clear();
}

// As in every setter here, the repaint is asked for only after the lock is released.
void KLineView::setPeriod(int period) {
  {
    std::lock_guard lock(mutex_);
    settings().setPeriod(period);
    setStock();
  }
  if (host_) host_->requestRepaint();
}

void KLineView::setAdjustMode(int mode) {
  {
    std::lock_guard lock(mutex_);
    // Choosing the current mode again does nothing, not even a repaint.
    if (mode == settings().adjustMode()) return;
    settings().setAdjustMode(mode);
    loadBars();
    recomputeFormulas();
  }
  if (host_) host_->requestRepaint();
}

void KLineView::setPaneCount(int count, int index) {
  {
    std::lock_guard lock(mutex_);
    buildPanes(count, index);
  }
  if (host_) host_->requestRepaint();
}

// A formula whose drawTarget is 1 replaces the main formula; any other goes into the selected
// pane, or into the last pane when none is selected, with one pane built first when there are
// none. An unknown id does nothing.
void KLineView::selectFormula(int id) {
  {
    std::lock_guard lock(mutex_);
    if (!services_.library) return;
    std::u16string name;
    bool mainChart = false;
    {
      // Only the name and target are taken from the definition, and only while the library is
      // held.
      FormulaLibraryHold hold(*services_.library);
      const FormulaDefinition* definition = services_.library->findById(id);
      if (!definition) return;
      name = definition->name;
      mainChart = definition->drawTarget == 1;
    }
    if (mainChart) {
      mainName_ = name;
      bindMain(name);
    } else {
      if (panes_.empty()) buildPanes(1, -1);
      int target = selectedPane_ >= 0 && selectedPane_ < static_cast<int>(panes_.size())
                       ? selectedPane_
                       : static_cast<int>(panes_.size()) - 1;
      bindPane(*panes_[target], name);
    }
    recomputeFormulas();
  }
  if (host_) host_->requestRepaint();
}

// Ignores other stocks and other series kinds. When the bar count grew and a cursor is set, range
// and cursor shift by the number added. Example: range 400..459 with cursor 450 and 3 bars added
// becomes 403..462 with cursor 453. Any other change in count clears the range.
void KLineView::onDataArrived(StockId stock, SeriesKind kind) {
  {
    std::lock_guard lock(mutex_);
    if (stock != stock_ || !services_.data) return;
    if (!refreshableKind(kind)) return;
    std::size_t before = bars_.size();
    services_.data->refresh(kind);
    loadBars();
    std::size_t after = bars_.size();
    if (after > before && range_.cursor >= 0) {
      int added = static_cast<int>(after - before);
      range_.first += added;
      range_.last += added;
      range_.cursor += added;
    } else if (after != before) {
      range_ = {};
    }
    recomputeFormulas();
  }
  if (host_) host_->requestRepaint();
}

// Keeps the slot names and the main name, not the live panes, for restorePanes.
void KLineView::savePanes() {
  std::lock_guard lock(mutex_);
  savedPaneNames_ = paneFormulaNames_;
  savedMainName_ = mainName_;
}

// Does nothing before any save. Rebuilds the panes from scratch with the saved names.
void KLineView::restorePanes() {
  {
    std::lock_guard lock(mutex_);
    if (savedPaneNames_.empty()) return;
    paneFormulaNames_ = savedPaneNames_;
    mainName_ = savedMainName_;
    // Counted before clearing, so the pane count stays while every pane is rebound.
    int count = static_cast<int>(panes_.size());
    panes_.clear();
    buildPanes(count, -1);
  }
  if (host_) host_->requestRepaint();
}

// The provider decides whether there is a previous stock; only on success is it loaded and a
// repaint asked for.
void KLineView::previousStock() {
  if (services_.data && services_.data->previousStock()) {
    setStock();
    if (host_) host_->requestRepaint();
  }
}

void KLineView::nextStock() {
  if (services_.data && services_.data->nextStock()) {
    setStock();
    if (host_) host_->requestRepaint();
  }
}

void KLineView::backStock() {
  if (services_.data && services_.data->backStock()) {
    setStock();
    if (host_) host_->requestRepaint();
  }
}

// Bars that fit the main drawing at the current pitch. Example: 600 pixels at pitch 6 gives 100; a
// pitch of 0 counts as 1.
int KLineView::fitCount() const { return layout_.mainDrawing.width() / std::max(barPitch_, 1); }

// Stores range and, when its first or last bar moved, asks for earlier 5-minute or daily bars by
// period if it starts within 60 bars of the first and spans more than 20. Example: 50..120 asks;
// 10..25 spans only 15 and does not.
void KLineView::storeRange(VisibleRange range) {
  bool changed = range.first != range_.first || range.last != range_.last;
  range_ = range;
  if (changed && range.first != -1 && range.first < kEarlierBarsThreshold &&
      range.last - range.first > kEarlierBarsMinVisible && services_.data) {
    bool minute = isMinutePeriod(settings().period());
    services_.data->requestData(minute ? kEarlierMin5Request : kEarlierDailyRequest, true);
  }
}

// Indexes outside the bars are ignored. Shift adds every bar between the old cursor (or index) and
// index to the selection, Ctrl adds index alone, and a plain move clears it. The range then
// slides, keeping its width, to bring index into view.
void KLineView::setCursor(int index, KeyModifiers modifiers) {
  if (index < 0 || index >= static_cast<int>(bars_.size())) return;
  auto add = [&](int i) {
    if (std::find(selection_.begin(), selection_.end(), i) == selection_.end()) selection_.push_back(i);
  };
  if (modifiers.shift) {
    int from = range_.cursor >= 0 ? range_.cursor : index;
    for (int i = std::min(from, index); i <= std::max(from, index); ++i) add(i);
  } else if (modifiers.ctrl) {
    add(index);
  } else {
    selection_.clear();
  }
  VisibleRange r = range_;
  int width = r.last - r.first;
  // Example: range 100..159 with index 90 becomes 90..149; index 170 makes it 111..170.
  if (r.first >= 0 && index < r.first) {
    r.first = index;
    r.last = index + width;
  } else if (r.last >= 0 && index > r.last) {
    r.last = index;
    r.first = index - width;
  }
  r.cursor = index;
  storeRange(r);
}

// Without a cursor it starts from the last shown bar when moving left and the first when moving
// right, and from the last bar when there is no range either; the target is clamped to the bars.
void KLineView::moveCursorBy(int delta, KeyModifiers modifiers) {
  if (bars_.empty()) return;
  int from = range_.cursor >= 0 ? range_.cursor : (delta < 0 ? range_.last : range_.first);
  if (from < 0) from = static_cast<int>(bars_.size()) - 1;
  setCursor(std::clamp(from + delta, 0, static_cast<int>(bars_.size()) - 1), modifiers);
}

// The page keys run after the lock is released, since the stock calls take it and repaint on their
// own, and return without the final repaint, so a failed stock change repaints nothing.
void KLineView::keyDown(ChartKey key, KeyModifiers modifiers) {
  {
    std::lock_guard lock(mutex_);
    // Counts the shown bars, 0 without a range. Example: range 100..159 gives 60 and a Ctrl jump
    // of 55.
    int visible = range_.last >= range_.first && range_.first >= 0 ? range_.last - range_.first + 1 : 0;
    int jump = std::max(visible - kCursorJumpMargin, 1);
    switch (key) {
      case ChartKey::Left:
      case ChartKey::Right: {
        int sign = key == ChartKey::Left ? -1 : 1;
        if (modifiers.ctrl) {
          moveCursorBy(sign * jump, {});
        } else {
          // Plain arrows turn the cross-hair on and drop the pointer position, so the cross-hair
          // follows the bar's close rather than the mouse.
          crossHairOn_ = true;
          pointer_ = {-1, -1};
          if (host_) host_->movePointerToScreenCorner();
          moveCursorBy(sign, modifiers);
        }
        break;
      }
      case ChartKey::Home:
        // Ctrl+Home clears the range; plain Home moves an existing cursor to the first shown bar.
        if (modifiers.ctrl) range_ = {};
        else if (range_.cursor >= 0) setCursor(range_.first, {});
        break;
      case ChartKey::End:
        // Ctrl+End shows bars from 0 for one screenful with the cursor on bar 0, clearing the
        // selection. Example: fit 100 and 500 bars give 0..99.
        if (modifiers.ctrl) {
          if (!bars_.empty()) {
            int fit = std::max(fitCount(), 1);
            selection_.clear();
            storeRange({0, std::min(fit, static_cast<int>(bars_.size())) - 1, 0});
          }
        } else if (range_.cursor >= 0) {
          setCursor(range_.last >= 0 ? range_.last : static_cast<int>(bars_.size()) - 1, {});
        }
        break;
      case ChartKey::Up: barPitch_ = zoomIn(barPitch_); break;
      case ChartKey::Down: barPitch_ = zoomOut(barPitch_); break;
      case ChartKey::F8: {
        // F8 steps to the next period, wrapping from Year back to Min5.
        int period = settings().period() + 1;
        if (period > static_cast<int>(KPeriod::Year)) period = static_cast<int>(KPeriod::Min5);
        settings().setPeriod(period);
        setStock();
        break;
      }
      default: break;
    }
  }
  switch (key) {
    case ChartKey::PageUp: return previousStock();
    case ChartKey::PageDown: return nextStock();
    case ChartKey::Backspace: return backStock();
    default: break;
  }
  if (host_) host_->requestRepaint();
}

// Wheel up goes to the previous stock, down to the next; zero does nothing.
void KLineView::mouseWheel(int delta) {
  if (delta > 0) previousStock();
  else if (delta < 0) nextStock();
}

// Inside the chart column, at least kKLineMarkStrip below its top and right of the drawing's left
// edge, the x offset divided by the pitch counts from range_.first. Example: 45 pixels in at pitch
// 6 with first 100 is bar 107; past range_.last it is -1.
int KLineView::barAt(Point p) const {
  std::lock_guard lock(mutex_);
  const Rect& column = layout_.chartColumn;
  if (!column.contains(p) || range_.first < 0) return -1;
  if (p.y < column.top + kKLineMarkStrip) return -1;
  int k = (p.x - layout_.mainDrawing.left);
  if (k < 0) return -1;
  int index = range_.first + k / std::max(barPitch_, 1);
  return index <= range_.last ? index : -1;
}

// In single-pane mode the shown pane covers the block from the first pane's top-left to the last
// pane's bottom-right, and any point there belongs to singlePane_.
int KLineView::paneAt(Point p) const {
  if (singlePane_ >= 0 && !panes_.empty()) {
    Rect block{panes_.front()->rect.left, panes_.front()->rect.top, panes_.back()->rect.right, panes_.back()->rect.bottom};
    return block.contains(p) ? singlePane_ : -1;
  }
  for (std::size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i]->rect.contains(p)) return static_cast<int>(i);
  return -1;
}

// In single-pane mode only the shown pane's three buttons are tested; placeButtons has put them
// where pane 0's are.
int KLineView::buttonAt(Point p) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (singlePane_ >= 0 && static_cast<int>(i) / 3 != singlePane_) continue;
    if (buttons_[i].rect.contains(p)) return static_cast<int>(i);
  }
  return -1;
}

// Returns j for the boundary above pane j, the chart's bottom for pane 0 and the previous pane's
// bottom otherwise, within kSplitterBand pixels either way; in single-pane mode only the band just
// above the first pane counts, as splitter 0.
int KLineView::splitterAt(Point p) const {
  if (panes_.empty() || p.x < layout_.mainChart.left || p.x >= layout_.mainChart.right) return -1;
  if (singlePane_ >= 0) {
    int top = panes_.front()->rect.top;
    return p.y >= top - kSplitterBand && p.y < top ? 0 : -1;
  }
  for (std::size_t j = 0; j < panes_.size(); ++j) {
    int edge = j == 0 ? layout_.mainChart.bottom : panes_[j - 1]->rect.bottom;
    if (p.y >= edge - kSplitterBand && p.y <= edge + kSplitterBand) return static_cast<int>(j);
  }
  return -1;
}

// A button press wins over a splitter, which wins over the chart; a pressed button only records
// itself, and its action runs on release over the same button.
void KLineView::leftButtonDown(const MouseInput& input) {
  {
    std::lock_guard lock(mutex_);
    Point p = input.position;
    if (int button = buttonAt(p); button >= 0) {
      pressedButton_ = button;
    } else if (int splitter = splitterAt(p); splitter >= 0) {
      dragSplitter_ = splitter;
      dragY_ = p.y;
      if (host_) host_->setMouseCapture(true);
    } else {
      int bar = barAt(p);
      if (crossHairOn_) {
        if (bar >= 0) setCursor(bar, input.modifiers);
        pointer_ = p;
      }
      // Clicking a pane selects it; clicking the main drawing clears the selection.
      if (int pane = paneAt(p); pane >= 0) selectedPane_ = pane;
      else if (layout_.mainDrawing.contains(p)) selectedPane_ = -1;
      // A zoom drag starts only with the cross-hair on and over a bar of the main drawing; mouse
      // capture keeps the moves coming during the drag.
      if (crossHairOn_ && bar >= 0 && layout_.mainDrawing.contains(p)) {
        zooming_ = true;
        zoomStart_ = zoomEnd_ = p;
        if (host_) host_->setMouseCapture(true);
      }
    }
  }
  if (host_) host_->requestRepaint();
}

// The ex-rights tooltip is rebuilt only when the hovered mark changes and is shown after the lock
// is released; leaving every mark passes an empty tip.
void KLineView::mouseMove(const MouseInput& input) {
  std::string tip;
  bool tipChanged = false;
  {
    std::lock_guard lock(mutex_);
    Point p = input.position;
    hoverButton_ = buttonAt(p);
    if (dragSplitter_ >= 0) dragY_ = p.y;

    int mark = -1;
    // The last matching mark wins when hit boxes overlap.
    for (std::size_t i = 0; i < marks_.size(); ++i)
      if (marks_[i].hit.contains(p)) mark = static_cast<int>(i);
    if (mark != hoverMark_) {
      tipChanged = true;
      hoverMark_ = mark;
      if (mark >= 0) {
        const ExRightsRecord& e = marks_[mark].event;
        std::tm tm = marketTm(e.date);
        char line[128];
        tip = "权息资料变动\r\n";
        std::snprintf(line, sizeof line, "除权,除息:%d/%d/%d\r\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        tip += line;
        // Each amount is multiplied by 10 for its per-10-shares line; values of 0.0001 or less are
        // left out.
        if (e.cashDividend > 0.0001) tip += format("每10派现金:%.3f元\r\n", e.cashDividend * 10.0);
        if (e.bonusShares > 0.0001) tip += format("每10股送股比例:%.3f股\r\n", e.bonusShares * 10.0);
        if (e.rightsShares > 0.0001) {
          std::snprintf(line, sizeof line, "每10股配股:%.3f股,股价:%.3f\r\n", e.rightsShares * 10.0,
                        static_cast<double>(e.rightsPrice));
          tip += line;
        }
      }
    }
    if (host_) host_->setPointerShape(splitterAt(p) >= 0 || dragSplitter_ >= 0 ? PointerShape::ResizeVertical : PointerShape::Arrow);
    if (zooming_) {
      const Rect& area = layout_.mainDrawing;
      // The zoom corner is kept one pixel inside the drawing area.
      zoomEnd_ = {std::clamp(p.x, area.left + 1, area.right - 2), std::clamp(p.y, area.top + 1, area.bottom - 2)};
    }
    if (crossHairOn_) {
      int bar = barAt(p);
      // Over no bar the cursor stays, while the pointer position still moves the horizontal line.
      if (bar >= 0) range_.cursor = bar;
      pointer_ = p;
    }
  }
  if (host_) {
    if (tipChanged) host_->showTip(tip);
    host_->requestRepaint();
  }
}

// A button counts as clicked only if released over the one pressed; releaseButton runs after the
// lock is released because it takes the lock itself.
void KLineView::leftButtonUp(const MouseInput& input) {
  int released = -1;
  {
    std::lock_guard lock(mutex_);
    Point p = input.position;
    if (pressedButton_ >= 0) {
      if (buttonAt(p) == pressedButton_) released = pressedButton_;
      pressedButton_ = -1;
    } else if (dragSplitter_ >= 0) {
      finishSplitter(p.y);
      if (host_) host_->setMouseCapture(false);
    } else if (zooming_) {
      finishZoom(p);
      if (host_) host_->setMouseCapture(false);
    }
  }
  if (released >= 0) releaseButton(released);
  if (host_) host_->requestRepaint();
}

// In single-pane mode the button acts on the shown pane. Kind 0 removes the pane, kind 1 adds one
// after it, and both leave single-pane mode; kind 2 opens the formula help page with the pane's
// formula id, 0 when it has none, after the lock is released.
void KLineView::releaseButton(int button) {
  std::string url;
  {
    std::lock_guard lock(mutex_);
    int pane = singlePane_ >= 0 ? singlePane_ : button / 3;
    int count = static_cast<int>(panes_.size());
    switch (button % 3) {
      case 0:
        if (count >= 1) {
          singlePane_ = -1;
          buildPanes(count - 1, pane);
        }
        break;
      case 1:
        // Keeps the total at most kMaxPanes.
        if (count <= kMaxPanes - 1) {
          singlePane_ = -1;
          buildPanes(count + 1, pane);
        }
        break;
      default: {
        int id = pane < count && panes_[pane]->formula ? panes_[pane]->formula->formulaId() : 0;
        char text[512];
        std::snprintf(text, sizeof text, "%s/ostrel/live/tech_tip.php?id=%d", services_.contentBase.c_str(), id);
        url = text;
        break;
      }
    }
  }
  if (!url.empty() && host_) host_->openUrl(url);
}

// Moves boundary j to y, clamped so the area above and pane j each keep at least one pixel; only
// these two areas change, and the next relayout undoes the move. Example: above at 101 and below
// at 199 turn a drop at 250 into 199.
void KLineView::finishSplitter(int y) {
  int j = dragSplitter_;
  dragSplitter_ = -1;
  if (j < 0 || j >= static_cast<int>(panes_.size())) return;
  // In single-pane mode the only splitter is the one above pane 0.
  if (singlePane_ >= 0) j = 0;
  // Keep every area at least one pixel high.
  int above = j == 0 ? layout_.mainChart.top + kKLineTitleStrip + 1 : panes_[j - 1]->rect.top + 1;
  int below = panes_[j]->rect.bottom - 1;
  if (above > below) return;
  y = std::clamp(y, above, below);
  if (j == 0) {
    layout_.mainChart.bottom = y;
    // The drawing area is rebuilt from the moved bottom: 2 pixels in from the sides and bottom,
    // below the title strip.
    layout_.mainDrawing = {layout_.mainChart.left + 2, layout_.mainChart.top + kKLineTitleStrip,
                           layout_.mainChart.right - 2, y - 2};
  } else {
    panes_[j - 1]->rect.bottom = y;
  }
  panes_[j]->rect.top = y;
  for (std::size_t i = 0; i < panes_.size(); ++i) layout_.panes[i] = panes_[i]->rect;
  placeButtons();
}

// A left-to-right drag zooms in on the dragged bars; a right-to-left one zooms out kZoomOutSteps
// steps. Ends outside the column map to the first or last shown bar; a drag within one bar does
// nothing.
void KLineView::finishZoom(Point end) {
  zooming_ = false;
  const Rect& column = layout_.chartColumn;
  auto barOf = [&](Point p) {
    if (p.x < column.left) return range_.first;
    if (p.x >= column.right) return range_.last;
    return barAt(p);
  };
  int b = barOf(zoomStart_);
  int c = barOf(end);
  if (b < 0 || c < 0 || b == c) return;
  if (b < c) {
    int w = column.width();
    // A span too narrow for 15 pixels a bar is widened on each side. Example: width 600 and bars
    // 100..109: 150 < 600, widen = (-150 + 600) / 30 + 1 = 16, giving 84..125.
    if ((c - b + 1) * kZoomSlotWidth < w) {
      int widen = ((b - c - 1) * kZoomSlotWidth + w) / 30 + 1;
      b -= widen;
      c += widen;
    }
    b = std::max(b, 0);
    c = std::min(c, static_cast<int>(bars_.size()) - 1);
    int oldSpan = range_.last - range_.first;
    int oldPitch = barPitch_;
    VisibleRange r{b, c, range_.cursor};
    // A cursor outside the new range is dropped.
    if (r.cursor < b || r.cursor > c) r.cursor = -1;
    while ((c - b) * barPitch_ < oldPitch * oldSpan && barPitch_ < kMaxPitch) barPitch_ = zoomIn(barPitch_);
    storeRange(r);
  } else {
    for (int i = 0; i < kZoomOutSteps; ++i) barPitch_ = zoomOut(barPitch_);
  }
}

// Toggles the cross-hair and, on a pane, toggles single-pane mode showing that pane; turning the
// cross-hair off clears the cursor and pointer.
void KLineView::leftDoubleClick(const MouseInput& input) {
  {
    std::lock_guard lock(mutex_);
    Point p = input.position;
    crossHairOn_ = !crossHairOn_;
    if (int pane = paneAt(p); pane >= 0) {
      singlePane_ = singlePane_ >= 0 ? -1 : pane;
      placeButtons();
    }
    if (crossHairOn_) {
      int bar = barAt(p);
      if (bar >= 0) range_.cursor = bar;
    } else {
      range_.cursor = -1;
      pointer_ = {-1, -1};
    }
  }
  if (host_) host_->requestRepaint();
}

// The checked menu ids are the command bases plus the stored period and pane count; the adjust
// entry follows the same mapping as adjustModeOf.
void KLineView::rightButtonUp(const MouseInput&) {
  KLineMenuChecks checks;
  checks.periodCommand = kPeriodCommandBase + settings().period();
  checks.paneCountCommand = kPaneCountCommandBase + settings().paneCount();
  int mode = settings().adjustMode();
  checks.adjustCommand = mode == 2 ? kAdjustBackwardCommand : mode == 3 ? kAdjustForwardCommand : kAdjustNoneCommand;
  if (host_) host_->showContextMenu(checks);
}

// Period ids run from base + 1 to base + 10 and pane counts from base + 0 to base + kMaxPanes;
// false for any id not handled here.
bool KLineView::command(int id) {
  if (id > kPeriodCommandBase && id <= kPeriodCommandBase + 10) {
    setPeriod(id - kPeriodCommandBase);
  } else if (id >= kPaneCountCommandBase && id <= kPaneCountCommandBase + kMaxPanes) {
    setPaneCount(id - kPaneCountCommandBase, -1);
  } else if (id == kAdjustNoneCommand) {
    setAdjustMode(1);
  } else if (id == kAdjustBackwardCommand) {
    setAdjustMode(2);
  } else if (id == kAdjustForwardCommand) {
    setAdjustMode(3);
  } else {
    return false;
  }
  return true;
}

// Each accessor takes the lock and returns a copy.
VisibleRange KLineView::visibleRange() const {
  std::lock_guard lock(mutex_);
  return range_;
}
int KLineView::barPitch() const {
  std::lock_guard lock(mutex_);
  return barPitch_;
}
bool KLineView::crossHairOn() const {
  std::lock_guard lock(mutex_);
  return crossHairOn_;
}
std::vector<int> KLineView::selection() const {
  std::lock_guard lock(mutex_);
  return selection_;
}
std::vector<std::u16string> KLineView::paneNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> names;
  for (const auto& pane : panes_) names.push_back(pane->name);
  return names;
}
std::u16string KLineView::mainFormulaName() const {
  std::lock_guard lock(mutex_);
  return mainName_;
}
int KLineView::selectedPane() const {
  std::lock_guard lock(mutex_);
  return selectedPane_;
}
int KLineView::singlePane() const {
  std::lock_guard lock(mutex_);
  return singlePane_;
}
int KLineView::sidePanelKind() const {
  std::lock_guard lock(mutex_);
  return sidePanelKind_;
}
// True under the same condition infoBox uses to draw.
bool KLineView::infoBoxShown() const {
  std::lock_guard lock(mutex_);
  return range_.cursor >= 0 && range_.cursor < static_cast<int>(bars_.size());
}
std::size_t KLineView::barCount() const {
  std::lock_guard lock(mutex_);
  return bars_.size();
}

// Takes no lock; crossHair calls it under draw's lock. In the main chart it is the price scale's
// value at y; in a pane it runs linearly from the formula's minimum at the bottom to its maximum
// under the title row. Example: a pane 117 high, range 0..100, a point 50 above the bottom gives
// 50.00. Empty without values (min > max) or outside every area.
std::string KLineView::valueUnderPointer(Point p) const {
  if (layout_.mainChart.contains(p) && p.y >= layout_.mainChart.top + kKLineTitleStrip)
    return format("%.2f", scale_.valueAt(p.y));
  for (const auto& pane : panes_) {
    const Rect& r = pane->rect;
    if (!r.contains(p) || p.y < r.top + kPaneTitleRow || !pane->formula || r.height() <= kPaneTitleRow) continue;
    double lo = pane->formula->minimum(), hi = pane->formula->maximum();
    if (lo > hi) return {};
    return format("%.2f", lo + (hi - lo) * (r.bottom - p.y) / (r.height() - kPaneTitleRow));
  }
  return {};
}

// One paint of the whole view.
class KLineView::Painter {
 public:
  Painter(KLineView& view, Canvas& canvas) : v_(view), canvas_(canvas), palette_(chartPalette()) {}

  // Order matters: the range is fitted first, the main formula's extremes feed the price scale in
  // candles, candles sets scale_ and marks_ for the formula lines, the cross-hair and the mouse,
  // and overlays and buttons go on top. With no bars the range is cleared and only the frame and a
  // waiting text are drawn; with no room for a bar, only the axis.
  void run() {
    sidePanel();
    const Rect& column = v_.layout_.chartColumn;
    if (v_.bars_.empty()) {
      v_.range_ = {};
      timeAxis();
      mainFrameAndTitle();
      canvas_.drawText(Point{column.left + 40, column.top + 30}, kNoDataText, kSong14, palette_.text);
      return;
    }
    int fit = v_.fitCount();
    if (fit <= 0) {
      timeAxis();
      return;
    }
    // Fitting runs on each paint, so a paint can also ask the provider for earlier bars through
    // storeRange.
    v_.storeRange(fitVisibleRange(v_.range_, static_cast<int>(v_.bars_.size()), fit));
    timeAxis();
    computeMainFormula();
    int titleEnd = mainFrameAndTitle();
    if (candles()) mainFormulaLines(titleEnd);
    panes();
    infoBox();
    crossHair();
    overlays();
    buttons();
  }

 private:
  // Formulas get a pointer to bars_, valid only while bars_ stays unchanged.
  FormulaData formulaData() const {
    FormulaData data;
    data.bars = &v_.bars_;
    data.period = settings().period();
    data.stock = v_.stock_;
    data.circulatingShares = v_.circulatingShares_;
    return data;
  }
  // Each formula is computed over the shown range only.
  bool compute(FormulaInstance& formula) {
    formula.setData(formulaData(), v_.range_.first, v_.range_.last);
    return formula.compute();
  }

  void sidePanel() {
    const Rect& side = v_.layout_.sideColumn;
    if (side.isEmpty()) return;
    canvas_.fillRect(side, palette_.background);
    canvas_.frameRect(side, palette_.frame);
  }

  // Labels each bar whose month (day bars), day (minute bars) or year (other periods) differs from
  // the bar before; a label that would start inside the previous one is skipped.
  void timeAxis() {
    const Rect& column = v_.layout_.chartColumn;
    Rect row{column.left, column.bottom - kTimeAxisRow + 1, column.right, column.bottom};
    canvas_.fillRect(row, palette_.background);
    canvas_.frameRect(column, palette_.frame);
    if (v_.range_.first < 0) return;
    int period = settings().period();
    const char* fmt = period == static_cast<int>(KPeriod::Day) ? "%m" : isMinutePeriod(period) ? "%d" : "%y";
    int lastRight = -1000000;
    // Starts at 1 at the least, since each bar is compared with the one before it.
    for (int i = std::max(v_.range_.first, 1); i <= v_.range_.last; ++i) {
      std::tm before = marketTm(v_.bars_[i - 1].time), now = marketTm(v_.bars_[i].time);
      bool change = period == static_cast<int>(KPeriod::Day) ? before.tm_mon != now.tm_mon || before.tm_year != now.tm_year
                    : isMinutePeriod(period)                 ? before.tm_mday != now.tm_mday || before.tm_mon != now.tm_mon
                                                             : before.tm_year != now.tm_year;
      if (!change) continue;
      int x = barSlot(v_.layout_.mainDrawing.left, i - v_.range_.first, v_.barPitch_).x0;
      if (x <= lastRight) continue;
      std::string label = formatBarTime(v_.bars_[i].time, fmt);
      canvas_.drawText(Point{x, column.bottom - kTimeAxisRow + 2}, label, kSong12, palette_.axisText);
      lastRight = x + canvas_.measureText(label, kSong12).width;
    }
  }

  // Returns where the formula title may start.
  int mainFrameAndTitle() {
    // The title is the stock name with the period in brackets; the returned x is 2 pixels past its
    // end.
    const Rect& area = v_.layout_.mainChart;
    canvas_.fillRect(area, palette_.background);
    canvas_.frameRect(area, palette_.frame);
    std::string title = v_.stockName_ + "(" + periodName(settings().period()) + ")";
    Rect box{area.left + 1, area.top + 2, area.right, area.top + 15};
    canvas_.drawText(box, title, kSong12, palette_.text, {HAlign::Left, VAlign::Center});
    return box.left + canvas_.measureText(title, kSong12).width + 2;
  }

  // Minimum above maximum after computing means no values; candles then passes 1 and 0 in their
  // place.
  void computeMainFormula() {
    mainHasValues_ = false;
    if (!v_.mainFormula_ || !compute(*v_.mainFormula_)) return;
    double lo = v_.mainFormula_->minimum(), hi = v_.mainFormula_->maximum();
    mainHasValues_ = lo <= hi;
    formulaMin_ = lo;
    formulaMax_ = hi;
  }

  // Clears marks_ on each paint, so hit tests see only the marks drawn this time. Returns false
  // with nothing more drawn when the scale is unusable, and the formula lines are skipped as well.
  bool candles() {
    PriceExtremes extremes = priceExtremes(v_.bars_, v_.range_.first, v_.range_.last);
    v_.scale_ = priceScale(extremes, mainHasValues_ ? formulaMin_ : 1, mainHasValues_ ? formulaMax_ : 0,
                           v_.layout_.mainChart);
    v_.marks_.clear();
    const PriceScale& scale = v_.scale_;
    if (!scale.usable()) return false;
    const Rect& area = v_.layout_.mainChart;
    drawValueGrid(canvas_, area, kKLineTitleStrip, kKLineMarkStrip, scale.lower, scale.upper, 2);
    const Rect& bars = v_.layout_.mainDrawing;
    int barsBottom = area.bottom - kKLineMarkStrip;
    for (int i = v_.range_.first; i <= v_.range_.last; ++i) {
      BarSlot slot = barSlot(bars.left, i - v_.range_.first, v_.barPitch_);
      // Bars whose slot would run past the drawing's right edge are skipped.
      if (slot.right() > bars.right) continue;
      const KBar& bar = v_.bars_[i];
      int yOpen = scale.y(bar.open), yClose = scale.y(bar.close);
      // A flat body is given one pixel of height so it still shows.
      if (yOpen == yClose) yClose = bar.open <= bar.close ? yOpen - 1 : yOpen + 1;
      Color colour = bar.open < bar.close ? palette_.rise : bar.open > bar.close ? palette_.fall : palette_.level;
      Rect body{slot.x0, std::min(yOpen, yClose), slot.bodyRight(), std::max(yOpen, yClose)};
      // Falling bars are filled; rising and level ones are outlined.
      if (bar.open > bar.close) canvas_.fillRect(body, colour);
      else canvas_.frameRect(body, colour);
      Pen wick{colour};
      canvas_.drawLine({slot.centre(), scale.y(bar.high)}, {slot.centre(), body.top}, wick);
      canvas_.drawLine({slot.centre(), body.bottom}, {slot.centre(), scale.y(bar.low)}, wick);
      exRightsMark(i, slot, barsBottom);
    }
    extremeLabel(extremes.lowIndex, extremes.low, false);
    // The high gets its own label only on a different bar from the low.
    if (extremes.highIndex != extremes.lowIndex) extremeLabel(extremes.highIndex, extremes.high, true);
    return true;
  }

  // The label sits 7 pixels above the value's y, and a high's label stays below the chart top.
  // Near the right end it ends at the bar with the arrow on its right; elsewhere it starts at the
  // bar with the arrow on its left.
  void extremeLabel(int index, double value, bool high) {
    if (index < 0) return;
    const Rect& bars = v_.layout_.mainDrawing;
    BarSlot slot = barSlot(bars.left, index - v_.range_.first, v_.barPitch_);
    int y = v_.scale_.y(value) - 7;
    if (high) y = std::max(y, v_.layout_.mainChart.top);
    bool left = index > kExtremeLabelLeftMinIndex && index >= v_.range_.last - kExtremeLabelLastBars;
    if (left) {
      canvas_.drawText({0, y, slot.centre(), y + 10}, format("%.2f-→", value), kSong12, palette_.text,
                       {HAlign::Right, VAlign::Center});
    } else {
      canvas_.drawText(Point{slot.centre(), y}, format("←-%.2f", value), kSong12, palette_.text);
    }
  }

  // The event a bar stands for: dated after the bar before and not after this one.
  void exRightsMark(int index, const BarSlot& slot, int barsBottom) {
    // For the first bar the range is just its own key, so only events on that key mark it.
    int key = dateKey(v_.bars_[index].time);
    int keyBefore = index > 0 ? dateKey(v_.bars_[index - 1].time) : key - 1;
    for (const ExRightsRecord& e : v_.events_) {
      int eventKey = dateKey(e.date);
      if (eventKey <= keyBefore || eventKey > key) continue;
      bool drawn = std::any_of(v_.marks_.begin(), v_.marks_.end(),
                               [&](const ExRightsMark& m) { return m.event.date == e.date; });
      // Each event date is marked once.
      if (drawn) continue;
      canvas_.drawText(Point{slot.x0, barsBottom + 2}, "$", kMarkFont, palette_.rise);
      // A 10 by 8 pixel hit box that mouseMove uses for the tooltip.
      v_.marks_.push_back({e, {slot.x0, barsBottom + 2, slot.x0 + 10, barsBottom + 10}});
    }
  }

  // Drawn over the candles with the same price bounds, clipped to the main chart, from the
  // drawing's left edge down to above the mark strip.
  void mainFormulaLines(int titleEnd) {
    if (!v_.mainFormula_ || !v_.mainFormula_->isBound() || v_.mainFormula_->lines().empty()) return;
    FormulaDrawArea area;
    area.rect = v_.layout_.mainChart;
    area.rect.bottom -= kKLineMarkStrip;
    area.rect.left = v_.layout_.mainDrawing.left;
    area.barPitch = v_.barPitch_;
    area.cursorOffset = cursorOffset();
    area.titleX = titleEnd;
    area.lowerBound = v_.scale_.lower;
    area.upperBound = v_.scale_.upper;
    area.mainChart = true;
    CanvasStateSaver saver(canvas_);
    canvas_.clipTo(v_.layout_.mainChart);
    v_.mainPainter_.draw(canvas_, *v_.mainFormula_, area);
  }

  // The cursor's place in the range, or the last shown bar's without a cursor; never negative.
  int cursorOffset() const {
    int offset = v_.range_.cursor >= 0 ? v_.range_.cursor - v_.range_.first : v_.range_.last - v_.range_.first;
    return std::max(offset, 0);
  }

  // Each pane is cleared, then drawn by its formula when it computes and only framed otherwise;
  // the selected pane gets an inner frame. In single-pane mode only that pane is drawn, over the
  // block all panes share.
  void panes() {
    auto& panes = v_.panes_;
    for (std::size_t i = 0; i < panes.size(); ++i) {
      Pane& pane = *panes[i];
      Rect rect = pane.rect;
      if (v_.singlePane_ >= 0) {
        if (static_cast<int>(i) != v_.singlePane_) continue;
        rect = {panes.front()->rect.left, panes.front()->rect.top, panes.back()->rect.right, panes.back()->rect.bottom};
      }
      if (rect.isEmpty()) continue;
      CanvasStateSaver saver(canvas_);
      canvas_.fillRect(rect, palette_.background);
      if (pane.formula && compute(*pane.formula)) {
        FormulaDrawArea area;
        area.rect = rect;
        area.barPitch = v_.barPitch_;
        area.cursorOffset = cursorOffset();
        area.titleX = rect.left;
        pane.painter.draw(canvas_, *pane.formula, area);
      } else {
        canvas_.frameRect(rect, palette_.frame);
      }
      if (static_cast<int>(i) == v_.selectedPane_) canvas_.frameRect(rect.inset(1, 1), palette_.text);
    }
  }

  // With a multi-bar selection, open, high, low and close span the lowest to the highest selected
  // index, while volume, amount and turnover stay the cursor bar's. Changes are against the close
  // of the bar before the span, or against the span's own open when it starts at bar 0.
  void infoBox() {
    int cursor = v_.range_.cursor;
    if (cursor < 0 || cursor >= static_cast<int>(v_.bars_.size())) return;
    const Rect& box = v_.layout_.infoBox;
    canvas_.fillRect(box, palette_.background);
    canvas_.frameRect(box, palette_.frame);
    const auto& bars = v_.bars_;
    int from = cursor, to = cursor;
    if (v_.selection_.size() > 1) {
      from = *std::min_element(v_.selection_.begin(), v_.selection_.end());
      to = *std::max_element(v_.selection_.begin(), v_.selection_.end());
    }
    double open = bars[from].open, close = bars[to].close, high = bars[from].high, low = bars[from].low;
    for (int i = from; i <= to; ++i) {
      high = std::max<double>(high, bars[i].high);
      low = std::min<double>(low, bars[i].low);
    }
    double reference = from > 0 ? bars[from - 1].close : bars[from].open;
    auto against = [&](double value) {
      return value > reference ? palette_.rise : value < reference ? palette_.fallText : palette_.levelText;
    };
    double change = close - reference;
    Color changeColour = change > 0 ? palette_.rise : change < 0 ? palette_.fallText : palette_.levelText;
    bool minute = isMinutePeriod(settings().period());
    std::string turnover = "-";
    if (!isIndex(v_.stock_) && v_.circulatingShares_ > 0)
      turnover = formatQuantity(bars[cursor].volume / v_.circulatingShares_) + "%";
    // A percent of the reference, "-" when it is zero. Example: reference 10.00 and change 0.5
    // give 5.00%.
    auto percent = [&](double v) { return reference != 0 ? format("%.2f%%", v * 100 / reference) : std::string("-"); };
    struct Value {
      std::string text;
      Color colour;
    };
    // One value per kInfoRows entry, in the same order.
    const Value values[] = {
        {formatBarTime(bars[from].time, minute ? "%m%d%H%M" : "%Y%m%d"), palette_.label},
        {format("%.2f", open), against(open)},
        {format("%.2f", high), against(high)},
        {format("%.2f", low), against(low)},
        {format("%.2f", close), against(close)},
        {format("%.2f", change), changeColour},
        {percent(change), changeColour},
        {percent(high - low), palette_.fall},
        {format("%.0f", bars[cursor].volume), palette_.volumeText},
        {format("%.0f", bars[cursor].amount / 10.0), palette_.fall},
        {turnover, palette_.fall},
    };
    for (std::size_t r = 0; r < std::size(kInfoRows); ++r) {
      const InfoRow& row = kInfoRows[r];
      canvas_.drawText(Point{box.left + 3, box.top + row.captionY}, row.caption, kSong14, palette_.label);
      Rect valueBox{box.left, box.top + row.valueY, box.right - 2, box.top + row.valueY + kSystem12.height};
      canvas_.drawText(valueBox, values[r].text, kSystem12, values[r].colour, {HAlign::Right, VAlign::Top});
    }
  }

  // Narrows the box to the text width plus 2 when that is narrower; never widens it.
  void labelBox(Rect box, const std::string& text) {
    int width = canvas_.measureText(text, kSystem10).width + 2;
    if (width < box.width()) box.right = box.left + width;
    canvas_.fillRect(box, kLabelBoxFill);
    canvas_.frameRect(box, palette_.frame);
    canvas_.drawText(box, text, kSystem10, palette_.text, {HAlign::Center, VAlign::Center});
  }

  // A vertical line at the cursor bar and a horizontal one at its close, or at the pointer's y
  // with the value there once the mouse has set pointer_; other selected bars in view get vertical
  // lines of their own. The price label goes right of the column and the date with its weekday at
  // the axis.
  void crossHair() {
    int cursor = v_.range_.cursor;
    if (!v_.crossHairOn_ || cursor < 0 || !v_.scale_.usable()) return;
    const Rect& column = v_.layout_.chartColumn;
    const Rect& bars = v_.layout_.mainDrawing;
    Pen pen{palette_.crossHair};
    auto centreOf = [&](int i) { return barSlot(bars.left, i - v_.range_.first, v_.barPitch_).centre(); };
    int x = centreOf(cursor);
    int y = v_.scale_.y(v_.bars_[cursor].close);
    std::string label = format("%.2f", v_.bars_[cursor].close);
    if (v_.pointer_.x >= 0) {
      y = v_.pointer_.y;
      label = v_.valueUnderPointer(v_.pointer_);
    }
    {
      CanvasStateSaver saver(canvas_);
      canvas_.setDrawOp(DrawOp::Xor);
      for (int i : v_.selection_)
        if (i != cursor && i >= v_.range_.first && i <= v_.range_.last)
          canvas_.drawLine({centreOf(i), bars.bottom}, {centreOf(i), bars.top}, pen);
      canvas_.drawLine({x, column.bottom - 17 - 3}, {x, bars.top}, pen);
      canvas_.drawLine({column.left, y}, {column.right - 1, y}, pen);
    }
    if (!label.empty()) labelBox({column.right + 1, y - 9, column.right + 56, y + 9}, label);
    static const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
    std::tm tm = marketTm(v_.bars_[cursor].time);
    char date[64];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d/%s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  kWeekdays[std::clamp(tm.tm_wday, 0, 6)]);
    labelBox({x - 30, column.bottom - 17 - 2, x + 30, column.bottom - 17 + 16}, date);
  }

  // The splitter line and the zoom rectangle while they are being dragged.
  void overlays() {
    CanvasStateSaver saver(canvas_);
    canvas_.setDrawOp(DrawOp::Xor);
    const Rect& column = v_.layout_.chartColumn;
    if (v_.dragSplitter_ >= 0) canvas_.drawLine({column.left, v_.dragY_}, {column.right - 1, v_.dragY_}, Pen{palette_.crossHair});
    if (v_.zooming_) {
      // The +1 takes both corner pixels into the rectangle.
      Rect r{std::min(v_.zoomStart_.x, v_.zoomEnd_.x), std::min(v_.zoomStart_.y, v_.zoomEnd_.y),
             std::max(v_.zoomStart_.x, v_.zoomEnd_.x) + 1, std::max(v_.zoomStart_.y, v_.zoomEnd_.y) + 1};
      canvas_.frameRect(r, palette_.rubberBand);
    }
  }

  // Frame 3 shows only while the pressed button is also under the pointer, so a press dragged off
  // its button looks unpressed.
  void buttons() {
    for (std::size_t i = 0; i < v_.buttons_.size(); ++i) {
      if (v_.singlePane_ >= 0 && static_cast<int>(i) / 3 != v_.singlePane_) continue;
      const Button& b = v_.buttons_[i];
      bool pressed = static_cast<int>(i) == v_.pressedButton_ && static_cast<int>(i) == v_.hoverButton_;
      bool hover = static_cast<int>(i) == v_.hoverButton_;
      int frame = pressed ? 3 : hover ? 2 : 1;
      if (b.image && !b.image->isNull()) {
        int w = b.image->width() / kButtonFrames;
        canvas_.drawImage(*b.image, {frame * w, 0, (frame + 1) * w, b.image->height()}, {b.rect.left, b.rect.top});
      }
      const char* caption = kButtonKinds[b.kind].caption;
      if (*caption)
        canvas_.drawText(b.rect, caption, kSong12, pressed || hover ? kCaptionActive : kCaptionNormal,
                         {HAlign::Center, VAlign::Center});
    }
  }

  KLineView& v_;
  Canvas& canvas_;
  const ChartPalette& palette_;
  bool mainHasValues_ = false;
  double formulaMin_ = 0;
  double formulaMax_ = 0;
};

// Does nothing while frozen. A new client rect redoes the layout, which drops any splitter moves.
void KLineView::draw(Canvas& canvas, Rect client) {
  std::lock_guard lock(mutex_);
  if (frozen_) return;
  if (client != client_) {
    client_ = client;
    relayout();
  }
  Painter(*this, canvas).run();
}

}  // namespace ostrel
