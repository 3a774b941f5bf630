/*
 * Holds the K-line chart's state and recomputes what is derived from it. The setters only store
 * inputs, bump stockRevision_ or invalidate formulas. update() then recomputes everything in a
 * fixed order: the visible range, the formulas over it, the extremes, the scale (widened by the
 * main formula), the marks (which need the scale), and the side column (which needs the scale and
 * cursor). The hit-test queries read the layout, range and buttons as the last relayout,
 * moveSplitter or update left them.
 */
#include "views/kline/KLineModel.h"

#include <algorithm>
#include <cstdio>

#include "market/MarketTime.h"
#include "views/common/BarGeometry.h"

namespace ostrel {
namespace {

// Earlier bars are asked for only when the range starts within the first 60 bars and spans more
// than 20.
constexpr int kEarlierBarsThreshold = 60;
constexpr int kEarlierBarsMinVisible = 20;
constexpr int kMarkWidth = 10;
constexpr int kMarkHeight = 8;
constexpr int kMarkGap = 2;  // between the bars' bottom and the mark
constexpr int kButtonTopGap = 2;
constexpr int kButtonFrames = 4;

// The three buttons of a pane, in the order of KLineSkin::buttons, with their place left of
// the pane's right edge and the size used when the skin image is missing.
struct ButtonLook {
  PaneButtonKind kind;
  int offsetFromRight;
  Size fallback;
};
// The order must match KLineSkin::buttons, since placeButtons takes a button's image from the same
// index k.
constexpr ButtonLook kButtonLooks[] = {
    {PaneButtonKind::Close, 22, {16, 16}},
    {PaneButtonKind::Add, 40, {16, 16}},
    {PaneButtonKind::Tip, 106, {64, 16}},
};

std::string formatValue(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

}  // namespace

// The revision bump makes updateSide recompute the chips for the new bars. The invalidation makes
// the next update compute the formulas again.
void KLineModel::setStock(KLineStock stock) {
  stock_ = std::move(stock);
  ++stockRevision_;
  invalidateFormulas();
}

void KLineModel::setSideData(SideData data) {
  ostrel::setSideData(side_, std::move(data));
  ++stockRevision_;
}

void KLineModel::setSkin(KLineSkin skin) {
  skin_ = std::move(skin);
  placeButtons();
}

void KLineModel::setClient(Rect client) {
  // An unchanged rectangle returns early, keeping any dragged pane edges.
  if (client == client_) return;
  client_ = client;
  relayout();
}

void KLineModel::relayout() {
  layout_ = layoutKLine(client_, static_cast<int>(panes_.size()));
  // layoutKLine returns one rectangle per pane, so layout_.panes matches panes_ in size here.
  for (std::size_t i = 0; i < panes_.size(); ++i) panes_[i]->rect = layout_.panes[i];
  placeButtons();
}

// Builds three buttons per pane. When the skin has an image, the size is one of its four
// side-by-side frames; for example, a 64x16 strip gives 16x16. In single-pane mode every pane's
// buttons share pane 0's place, and buttonAt keeps only the shown pane's.
void KLineModel::placeButtons() {
  buttons_.clear();
  for (std::size_t p = 0; p < panes_.size(); ++p) {
    // In single-pane mode the shown pane's buttons sit where pane 0's are.
    Rect r = singlePane >= 0 ? panes_.front()->rect : panes_[p]->rect;
    for (std::size_t k = 0; k < std::size(kButtonLooks); ++k) {
      const ButtonLook& look = kButtonLooks[k];
      PaneButton b;
      b.kind = look.kind;
      b.pane = static_cast<int>(p);
      b.image = skin_.buttons[k];
      Size size = look.fallback;
      if (b.image && !b.image->isNull()) size = {b.image->width() / kButtonFrames, b.image->height()};
      b.rect = Rect::fromSize({r.right - look.offsetFromRight, r.top + kButtonTopGap}, size);
      buttons_.push_back(b);
    }
  }
}

void KLineModel::moveSplitter(int j, int y) {
  if (j < 0 || j >= static_cast<int>(panes_.size())) return;
  // In single-pane mode only the block's top edge moves.
  if (singlePane >= 0) j = 0;
  // Keep every area at least one pixel high.
  int above = j == 0 ? layout_.mainChart.top + kKLineTitleStrip + 1 : panes_[j - 1]->rect.top + 1;
  int below = panes_[j]->rect.bottom - 1;
  if (above > below) return;
  y = std::clamp(y, above, below);
  if (j == 0) {
    layout_.mainChart.bottom = y;
    // Unlike layoutKLine, the bars' area is inset 2 pixels on each side and ends 2 pixels above
    // the new edge.
    layout_.mainDrawing = {layout_.mainChart.left + 2, layout_.mainChart.top + kKLineTitleStrip,
                           layout_.mainChart.right - 2, y - 2};
  } else {
    panes_[j - 1]->rect.bottom = y;
  }
  panes_[j]->rect.top = y;
  for (std::size_t i = 0; i < panes_.size(); ++i) layout_.panes[i] = panes_[i]->rect;
  placeButtons();
}

void KLineModel::invalidateFormulas() {
  if (mainFormula_) mainFormula_->invalidate();
  for (auto& pane : panes_)
    if (pane->formula) pane->formula->invalidate();
}

// The pitch is floored at 1 so the division is defined. Example: a width of 600 at pitch 8 fits 75
// bars.
int KLineModel::fitCount() const { return layout_.mainDrawing.width() / std::max(barPitch, 1); }

// The range is always stored, but true is returned only when the bounds changed and the new range
// is near the oldest bars. Example: bars 30..90 after a scroll gives true; a later update with the
// same bounds gives false.
bool KLineModel::storeRange(VisibleRange next) {
  bool changed = next.first != storedRange_.first || next.last != storedRange_.last;
  range = storedRange_ = next;
  return changed && next.first != -1 && next.first < kEarlierBarsThreshold && next.last - next.first > kEarlierBarsMinVisible;
}

FormulaData KLineModel::formulaData() const {
  FormulaData data;
  data.bars = &stock_.bars;
  data.period = static_cast<int>(period);
  data.stock = stock_.id;
  data.circulatingShares = stock_.circulatingShares;
  data.financeReportDate = stock_.financeReportDate;
  data.advance = stock_.advanceDecline.advance;
  data.decline = stock_.advanceDecline.decline;
  return data;
}

bool KLineModel::update(LabelColours labels) {
  labels_ = labels;
  const std::vector<KBar>& bars = stock_.bars;
  int count = static_cast<int>(bars.size());
  int fit = fitCount();
  bool reachedOldest = false;
  // No bars clears the range; a zero fit leaves the range as it was.
  if (count == 0) {
    range = storedRange_ = {};
  } else if (fit > 0) {
    reachedOldest = storeRange(fitVisibleRange(range, count, fit));
  }
  // A cursor or selected bar past the end of fewer bars is dropped.
  if (range.cursor >= count) range.cursor = -1;
  std::erase_if(selection, [&](int i) { return i >= count; });
  computeFormulas();
  extremes_ = hasVisibleBars() ? priceExtremes(bars, range.first, range.last) : PriceExtremes{};
  // Passing min 1 and max 0 tells priceScale that the main formula has no values.
  double formulaMin = mainHasValues_ ? mainPicture_.minimum : 1;
  double formulaMax = mainHasValues_ ? mainPicture_.maximum : 0;
  scale_ = hasVisibleBars() ? priceScale(extremes_, formulaMin, formulaMax, layout_.mainChart) : PriceScale{};
  computeMarks();
  updateSide();
  return reachedOldest;
}

void KLineModel::computeFormulas() {
  FormulaData data = formulaData();
  // Each formula gets the visible bounds, so its values cover only the visible bars.
  auto compute = [&](FormulaInstance& formula) {
    formula.setData(data, range.first, range.last);
    return formula.compute();
  };
  bool visible = hasVisibleBars();
  mainHasValues_ = false;
  mainPicture_ = {};
  if (mainFormula_) {
    if (visible && compute(*mainFormula_)) {
      mainPicture_ = pictureOf(*mainFormula_);
      // A picture with min greater than max holds no values and does not widen the scale.
      mainHasValues_ = mainPicture_.minimum <= mainPicture_.maximum;
    }
  }
  for (auto& pane : panes_) {
    pane->hasValues = visible && pane->formula && compute(*pane->formula);
    pane->picture = pane->hasValues ? pictureOf(*pane->formula) : FormulaPicture{};
  }
}

// The side column follows the chart: its kind, the label colours and, for the chip panels,
// the distributions at the cursor bar on the candles' own scale, worked out again only when
// the end bar, the bucket width or the bars moved.
void KLineModel::updateSide() {
  side_.kind = sidePanel;
  side_.labels = labels_;
  const bool chips = sidePanel == SidePanelKind::Chips || sidePanel == SidePanelKind::CostLayers;
  // Chips are worked out only for the two chip panels, and only once side data has been read.
  if (!chips || !side_.read) return;
  ChipChart chart;
  chart.bars = stock_.bars;
  chart.cursorIndex = range.cursor;
  chart.chartTop = scale_.top;
  chart.chartBottom = scale_.bottom;
  chart.upper = scale_.upper;
  chart.lower = scale_.lower;
  const ChipScene scene = chipScene(chart, side_.data.quote);
  const ChipScene& last = side_.chips;
  // When the stock, panel kind, end bar, bucket width and shares are unchanged, only the new scene
  // is copied in. Its pixel placing follows the scale, so the costly computeSideChips call can be
  // skipped.
  const bool same = chipsRevision_ == stockRevision_ && chipsKind_ == sidePanel && scene.end == last.end &&
                    scene.step == last.step && scene.shares == last.shares;
  if (same) {
    side_.chips = scene;
    return;
  }
  // Record what the chips were computed for, for the next comparison.
  computeSideChips(side_, stock_.bars, scene);
  chipsRevision_ = stockRevision_;
  chipsKind_ = sidePanel;
}

bool KLineModel::showsStockQuote() const {
  return !layout_.sideColumn.isEmpty() && side_.read && ostrel::showsStockQuote(sidePanel, side_.data.quote.info.id);
}

// A bar carries the events dated after the bar before it and not after the bar itself;
// each event is marked once, under the first drawn bar that carries it.
void KLineModel::computeMarks() {
  marks_.clear();
  // Marks need a usable scale. Slots running past the bars' area are skipped.
  if (!hasVisibleBars() || !scale_.usable()) return;
  const Rect& drawing = layout_.mainDrawing;
  // Marks start 2 pixels into the mark strip at the main chart's bottom.
  int top = layout_.mainChart.bottom - kKLineMarkStrip + kMarkGap;
  for (int i = range.first; i <= range.last; ++i) {
    BarSlot slot = barSlot(drawing.left, i - range.first, barPitch);
    if (slot.right() > drawing.right) continue;
    int key = dateKey(stock_.bars[i].time);
    // The first bar has no bar before it, so key - 1 makes it carry only events on its own date.
    int keyBefore = i > 0 ? dateKey(stock_.bars[i - 1].time) : key - 1;
    for (const ExRightsRecord& e : stock_.events) {
      int eventKey = dateKey(e.date);
      if (eventKey <= keyBefore || eventKey > key) continue;
      // Events are matched by date, so two events on one date make a single mark.
      bool marked = std::any_of(marks_.begin(), marks_.end(), [&](const ExRightsMark& m) { return m.event.date == e.date; });
      if (!marked) marks_.push_back({e, {slot.x0, top, slot.x0 + kMarkWidth, top + kMarkHeight}});
    }
  }
}

int KLineModel::barAt(Point p) const {
  const Rect& column = layout_.chartColumn;
  // The top 14 pixels of the column are ignored.
  if (!column.contains(p) || range.first < 0) return -1;
  if (p.y < column.top + kKLineMarkStrip) return -1;
  int offset = p.x - layout_.mainDrawing.left;
  if (offset < 0) return -1;
  // Example: a bars' area starting at x 72 with pitch 8 puts x 100 at offset 28, which is the
  // fourth visible bar, first + 3.
  int index = range.first + offset / std::max(barPitch, 1);
  return index <= range.last ? index : -1;
}

Rect KLineModel::paneArea(int i) const {
  // In single-pane mode the area spans from the first pane's top-left to the last pane's
  // bottom-right. Otherwise i must be a valid pane index, since it is not checked.
  if (singlePane >= 0 && !panes_.empty())
    return {panes_.front()->rect.left, panes_.front()->rect.top, panes_.back()->rect.right, panes_.back()->rect.bottom};
  return panes_[i]->rect;
}

int KLineModel::paneAt(Point p) const {
  if (singlePane >= 0 && !panes_.empty()) return paneArea(singlePane).contains(p) ? singlePane : -1;
  for (std::size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i]->rect.contains(p)) return static_cast<int>(i);
  return -1;
}

int KLineModel::buttonAt(Point p) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (paneShown(buttons_[i].pane) && buttons_[i].rect.contains(p)) return static_cast<int>(i);
  return -1;
}

int KLineModel::splitterAt(Point p) const {
  if (panes_.empty() || p.x < layout_.mainChart.left || p.x >= layout_.mainChart.right) return -1;
  // In single-pane mode only the band of 5 pixels above the block's top counts, reported as edge
  // 0.
  if (singlePane >= 0) {
    int top = panes_.front()->rect.top;
    return p.y >= top - kSplitterBand && p.y < top ? 0 : -1;
  }
  for (std::size_t j = 0; j < panes_.size(); ++j) {
    int edge = j == 0 ? layout_.mainChart.bottom : panes_[j - 1]->rect.bottom;
    // Bands reach 5 pixels on both sides, inclusive. Where two bands overlap, the lower j wins.
    if (p.y >= edge - kSplitterBand && p.y <= edge + kSplitterBand) return static_cast<int>(j);
  }
  return -1;
}

std::string KLineModel::valueUnderPointer(Point p) const {
  // The main chart's price comes from the scale below the title strip.
  if (layout_.mainChart.contains(p) && p.y >= layout_.mainChart.top + kKLineTitleStrip)
    return formatValue(scale_.valueAt(p.y));
  for (const auto& pane : panes_) {
    const Rect& r = pane->rect;
    if (!r.contains(p) || p.y < r.top + kPaneTitleRow || !pane->hasValues || r.height() <= kPaneTitleRow) continue;
    double lo = pane->picture.minimum, hi = pane->picture.maximum;
    if (lo > hi) return {};
    // The pane's values run from min at its bottom to max at the foot of its title row. Example: a
    // pane 240..320 maps y 320 to min and y 257 to max. A pane with no value range ends the search
    // with an empty string.
    return formatValue(lo + (hi - lo) * (r.bottom - p.y) / (r.height() - kPaneTitleRow));
  }
  return {};
}

ChartAxes KLineModel::axes() const {
  ChartAxes axes;
  axes.bars = &stock_.bars;
  axes.factors = &stock_.priceFactors;
  // The first bar and pitch are floored so that drawings placed against these axes never see a
  // negative start or a zero pitch.
  axes.first = std::max(range.first, 0);
  axes.pitch = std::max(barPitch, 1);
  axes.area = layout_.mainDrawing;
  axes.scale = scale_;
  return axes;
}

bool KLineModel::takesEscape() const {
  return crossHairOn || drawingEdit.tool || drawingEdit.placing >= 0 || drawingEdit.selected >= 0 || interval.armed ||
         interval.stats.has_value();
}

bool KLineModel::infoBoxShown() const { return range.cursor >= 0 && range.cursor < static_cast<int>(stock_.bars.size()); }

// With no cursor the titles show the last visible bar. Example: range 100..174 with no cursor
// gives 74.
int KLineModel::cursorOffset() const {
  int offset = range.cursor >= 0 ? range.cursor - range.first : range.last - range.first;
  return std::max(offset, 0);
}

std::vector<std::u16string> KLineModel::paneNames() const {
  std::vector<std::u16string> names;
  for (const auto& pane : panes_) names.push_back(pane->name);
  return names;
}

}  // namespace ostrel
