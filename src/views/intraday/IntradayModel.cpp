/*
 * Computes everything an intraday chart draws from its day and from the state the controller sets.
 * update() runs a fixed order. Layout comes first, then the range, which needs the area heights
 * and yields volumeMax_. Next come the paths and the auction strip, which scale by both, then the
 * list rows, on which listCount depends, and the sub-chart series. Last, the cursor and the list
 * start are settled and the side snapshot is refreshed. setDay bumps dayRevision_, which together
 * with mode and subChart decides whether the tick-derived rows and series are rebuilt.
 */
#include "views/intraday/IntradayModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "market/CapitalFlow.h"
#include "market/MarketTime.h"
#include "market/QuoteObject.h"

namespace ostrel {
namespace {

constexpr double kTinyPrice = 0.0001;
constexpr float kMinimumVolumeMax = 10;
constexpr int kIndexChangeMinutes = 5;
constexpr int kAuctionSteps = 15;
constexpr int kFirstHitMargin = 100;  // axis seconds before the first and after the last minute
constexpr int kListColumnTop = 22;
constexpr int kVolumeRatioDays = 5;
constexpr int kMinutesPerDay = 242;

// What the side column shows of the day: the chart's own copy, so that the column and the
// chart always show the same data. The day carries no sectors and no diagnosis.
SideData sideDataOf(const IntradayDay& day) {
  SideData data;
  QuoteObject& q = data.quote;
  q.info.id = day.id;
  q.info.marketLetters = marketLetters(day.id);
  q.info.index = day.index;
  q.info.code = codeText(day.id);
  q.info.name = day.name;
  // A snapshot counts only with a quote that either has ticks behind it or came from the quote
  // table.
  q.hasSnapshot = day.hasQuote && (!day.ticks.empty() || day.quoteFromTable);
  q.fromQuoteTable = day.quoteFromTable;
  if (q.hasSnapshot) q.snapshot = day.quote;
  q.finance = day.finance;
  data.ticks = day.ticks;
  data.tickPreviousClose = day.quote.previousClose;
  data.minutes = day.minutes;
  data.volumeRatio = volumeRatio(day.quote, day.dailyBars, kVolumeRatioDays);
  return data;
}

// Average volume per minute of the last five trading days before today; 0 when unknown.
double volumeRatioBase(const IntradayDay& day, std::int64_t now) {
  // The date comes from the quote when it has one, otherwise from now. Bars of that date or later
  // are skipped, so today's partial bar never enters the base.
  const int today = dateKey(day.hasQuote && day.quote.time > 0 ? day.quote.time : now);
  double sum = 0;
  int count = 0;
  for (auto it = day.dailyBars.rbegin(); it != day.dailyBars.rend() && count < kVolumeRatioDays; ++it) {
    if (dateKey(it->time) >= today) continue;
    sum += it->volume;
    ++count;
  }
  // Five bars of 48400 lots give 48400 / 242 = 200 lots per minute.
  return count > 0 ? sum / count / kMinutesPerDay : 0;
}

// 量比 of every minute: the day's volume so far per minute against the base.
std::vector<double> volumeRatios(const IntradayDay& day, std::int64_t now) {
  const double base = volumeRatioBase(day, now);
  std::vector<double> ratios;
  if (base <= 0) return ratios;
  ratios.reserve(day.minutes.size());
  for (const MinuteRecord& m : day.minutes) {
    // 6000 lots at slot 29 is 30 minutes, 200 per minute, a ratio of 1.0 against a base of 200.
    // Slots below 0 give 0.
    int minutes = auctionMinuteSlot(m.time) + 1;
    ratios.push_back(minutes > 0 ? m.volume / minutes / base : 0);
  }
  return ratios;
}

}  // namespace

// Tick volume and amount are cumulative, so each trade is the difference from the previous tick,
// and the first tick never yields a row. A trade is kept when its volume is positive and either
// its amount, in thousands, or its lots reach the big-trade thresholds. The amount is then scaled
// to yuan.
std::vector<BigTradeRow> bigTradeRows(const std::vector<TickRecord>& ticks) {
  std::vector<BigTradeRow> rows;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const TickRecord& previous = ticks[i - 1];
    const TickRecord& tick = ticks[i];
    float volume = tick.volume - previous.volume;
    float thousands = tick.amount - previous.amount;
    if (volume <= 0 || (thousands < kBigTradeThousands && volume < kBigTradeLots)) continue;
    // This page uses a different unchanged-price rule than the tick page, so the two can mark the
    // same tick differently.
    const bool buy = classifyTick(previous, tick, UnchangedPriceRule::AboveFormerAsk) == TickSide::Buy;
    rows.push_back({tick.time, tick.last, volume, thousands * 1000.0f, buy});
  }
  return rows;
}

std::vector<TickTrade> tickTrades(const std::vector<TickRecord>& ticks, bool index) {
  std::vector<TickTrade> rows;
  rows.reserve(ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    // The first tick's own cumulative volume is its trade.
    TickTrade row{i == 0 ? ticks[i].volume : ticks[i].volume - ticks[i - 1].volume, {}};
    if (!index && i > 0 && row.volume != 0) row.side = classifyTick(ticks[i - 1], ticks[i], UnchangedPriceRule::OwnBidAtPrice);
    rows.push_back(row);
  }
  return rows;
}

// The revision bump makes update() rebuild the cached rows and series. The side column gets the
// new day at once, before any update().
void IntradayModel::setDay(IntradayDay day) {
  day_ = std::move(day);
  ++dayRevision_;
  setSideData(side_, sideDataOf(day_));
}

void IntradayModel::update(LabelColours labels) {
  labels_ = labels;
  layout_ = layoutIntraday(cell_, sideShown(), subChart);
  computeRange();
  computePaths();
  computeAuction();
  computeDayRows();
  computeSubSeries();
  // A cursor beyond the new day's minutes is dropped.
  if (cursorMinute >= static_cast<int>(day_.minutes.size())) cursorMinute = -1;
  // An unset start goes to the last page: 1000 rows with a page of 100 start at 900. This must
  // follow computeDayRows, since the big-order count comes from its rows.
  if (mode != IntradayMode::Chart && pageStart == -1)
    pageStart = std::max(0, listCount() - listGrid().pageSize());
  updateSide();
}

// The list pages' rows of the mode, built again only for a new day or mode.
void IntradayModel::computeDayRows() {
  // Rebuilt only when the day or the mode changed since the last build.
  if (rowsRevision_ == dayRevision_ && rowsMode_ == mode) return;
  rowsRevision_ = dayRevision_;
  rowsMode_ = mode;
  bigTrades_ = mode == IntradayMode::BigOrders ? bigTradeRows(day_.ticks) : std::vector<BigTradeRow>{};
  tickTrades_ = mode == IntradayMode::Ticks ? ostrel::tickTrades(day_.ticks, day_.index) : std::vector<TickTrade>{};
}

// The sub-chart's series; the tick-based ones are built again only for a new day or
// sub-chart, 量比 at every update because its base follows the clock.
void IntradayModel::computeSubSeries() {
  const bool shown = mode == IntradayMode::Chart && !layout_.sub.isEmpty();
  // 量比 is recomputed every time, because its base depends on now.
  subSeries_.volumeRatios = shown && subChart == kSubVolumeRatio ? volumeRatios(day_, now) : std::vector<double>{};
  // A hidden sub-chart is keyed as -1, so showing it again rebuilds the series.
  if (seriesRevision_ == dayRevision_ && seriesSubChart_ == (shown ? subChart : -1)) return;
  seriesRevision_ = dayRevision_;
  seriesSubChart_ = shown ? subChart : -1;
  subSeries_.bidAsk = shown && subChart == kSubBuySellForce ? buildBidAskSeries(day_.ticks) : std::vector<BidAskMinute>{};
  subSeries_.capital = shown ? capitalFlowSeries(subChart, day_.ticks) : CapitalFlowSeries{};
}

// dayHigh and dayLow are the bounds of the drawn range, not the traded extremes.
void IntradayModel::updateSide() {
  side_.kind = sideKind;
  side_.labels = labels_;
  side_.listStart = pageStart;
  side_.priceArea = layout_.price;
  side_.dayHigh = range_.high;
  side_.dayLow = range_.low;
}

// Asked before update(), so it lays the cell out itself.
bool IntradayModel::showsStockQuote() const {
  // layout_ may be stale or built without the side column, so a fresh layout with the column is
  // checked.
  return sideShown() && !layoutIntraday(cell_, true, subChart).side.isEmpty() &&
         ostrel::showsStockQuote(sideKind, side_.data.quote.info.id);
}

bool IntradayModel::isSpecialTreatment() const { return ostrel::isSpecialTreatment(day_.name); }

// Starts at the previous close, or with an inverted range when there is none. It widens over the
// quote's high and low (only on a day with volume), the auction prices in auction mode and the
// minute prices. Prices near zero are replaced so they never pull the low down. volumeMax_ is at
// least 10 and counts auction volumes by size. The range stays centred on the close.
void IntradayModel::computeRange() {
  const QuoteSnapshot& q = day_.quote;
  double close = day_.hasQuote ? q.previousClose : 0;
  // Without a previous close the range is the day's own.
  double low = close, high = close;
  bool empty = close < kTinyPrice;
  if (empty) {
    low = std::numeric_limits<double>::max();
    high = std::numeric_limits<double>::lowest();
  }
  auto widen = [&](double price) {
    if (price < kTinyPrice) price = empty ? close : low;
    if (empty && price < kTinyPrice) return;
    low = std::min(low, price);
    high = std::max(high, price);
    empty = false;
  };
  if (day_.hasQuote && q.volume > kTinyPrice && q.high > kTinyPrice) {
    high = q.high;
    if (q.low > kTinyPrice) low = q.low;
    else if (empty) low = q.high;
    empty = false;
  }
  float volumeMax = kMinimumVolumeMax;
  if (subChart == kSubAuction)
    for (const MinuteRecord& a : day_.auctions) {
      widen(a.price);
      volumeMax = std::max(volumeMax, std::fabs(a.volumeOfMinute));
    }
  for (const MinuteRecord& m : day_.minutes) {
    widen(m.price);
    volumeMax = std::max(volumeMax, m.volumeOfMinute);
  }
  if (empty) low = high = 0;
  volumeMax_ = volumeMax;
  range_ = symmetricRange(low, high, close, layout_.price.height(), layout_.volume.height());
}

int IntradayModel::priceY(double value) const {
  const Rect& area = layout_.price;
  if (!range_.usable()) return (area.top + area.bottom) / 2;
  // For area 19..299 and range 9.95..10.05, a value of 10.00 gives 19 + 0.05 × 280 / 0.1 = 159,
  // kept one pixel inside the area.
  int y = area.top + static_cast<int>((range_.high - value) * area.height() / (range_.high - range_.low));
  return std::clamp(y, area.top + 1, std::max(area.top + 1, area.bottom - 1));
}

double IntradayModel::priceAt(int y) const {
  const Rect& area = layout_.price;
  if (area.height() <= 0) return range_.close;
  // The inverse of priceY: y 159 gives back 10.00 in that example.
  return range_.high - (y - area.top) * (range_.high - range_.low) / area.height();
}

int IntradayModel::flatEndSecond() const {
  // The day runs when now is known and the quote is missing, undated or dated today.
  const bool dayRuns = now > 0 && (!day_.hasQuote || day_.quote.time <= 0 || dateKey(day_.quote.time) == dateKey(now));
  return dayRuns ? axisSecond(now) : kIntradayDaySeconds;
}

// Walks the axis in 60-second steps from 0 to 14460, consuming the minute records whose axis
// second has been reached; records are taken in stored order. Each consumed record adds its x, a
// price point and an average point when in range, an index change bar and a volume bar scaled by
// volumeMax_. A step with no record, up to flatEndSecond, repeats the last y values, so untraded
// minutes draw flat.
void IntradayModel::computePaths() {
  paths_ = {};
  const auto& minutes = day_.minutes;
  const double close = range_.close;
  const Rect& volumeArea = layout_.volume;
  auto inRange = [&](double v) { return v >= range_.low && v <= range_.high; };
  auto priceOf = [&](const MinuteRecord& m) { return m.price < kTinyPrice ? close : static_cast<double>(m.price); };

  const int nowSecond = flatEndSecond();
  // Gaps before the first record are drawn at the first record's price, or at the centre without
  // records.
  int lastPriceY = priceY(minutes.empty() ? close : priceOf(minutes.front()));
  int lastAverageY = lastPriceY;
  double average = 0;
  std::size_t next = 0;
  const int priceMiddle = (layout_.price.top + layout_.price.bottom) / 2;
  for (int s = 0; s <= kIntradayDaySeconds; s += 60) {
    bool consumed = false;
    for (; next < minutes.size() && axisSecond(minutes[next].time) <= s; ++next) {
      consumed = true;
      const std::size_t i = next;
      const MinuteRecord& m = minutes[i];
      const double price = priceOf(m);
      const int x = axisX(layout_, axisSecond(m.time));
      paths_.minuteX.push_back(x);
      // Incremental unweighted mean: after 10 and 10.2 the mean is 10.1, and 10.4 makes it (2 ×
      // 10.1 + 10.4) / 3 = 10.2.
      average = i == 0 ? price : (i * average + price) / (i + 1);
      if (inRange(price)) {
        lastPriceY = priceY(price);
        paths_.price.push_back({x, lastPriceY});
        if (inRange(average)) {
          lastAverageY = priceY(average);
          paths_.average.push_back({x, lastAverageY});
        }
      }
      if (day_.index && i >= kIndexChangeMinutes && range_.usable()) {
        double d = price - priceOf(minutes[i - kIndexChangeMinutes]);
        // The change over five records is drawn from the middle of the price area, scaled like
        // prices. Zero changes, and changes of half the range or more, are left out.
        if (d != 0 && std::fabs(d) < (range_.high - range_.low) / 2) {
          int length = static_cast<int>(d * layout_.price.height() / (range_.high - range_.low));
          paths_.indexChange.push_back({x - 2, priceMiddle, priceMiddle - length, d > 0});
        }
      }
      if (m.volumeOfMinute > 0) {
        int bottom = volumeArea.bottom - 1;
        int height = static_cast<int>(m.volumeOfMinute / volumeMax_ * volumeArea.height());
        paths_.volume.push_back({x, bottom, bottom - height, true});
      }
    }
    if (!consumed && s <= nowSecond) {
      int x = axisX(layout_, s);
      paths_.price.push_back({x, lastPriceY});
      paths_.average.push_back({x, lastAverageY});
    }
  }
}

// Places up to 15 auction records across the strip. The path starts at the strip's left edge at
// mid height. A price near zero repeats the last valid one, and nothing is plotted before one
// exists. Volumes scale by the volumeMax_ that computeRange took over the auction volumes in this
// mode.
void IntradayModel::computeAuction() {
  const Rect& strip = layout_.auction;
  if (strip.isEmpty()) return;
  const Rect& volumeArea = layout_.volume;
  int middle = (layout_.price.top + layout_.price.bottom) / 2;
  paths_.auctionPrice.push_back({strip.left, middle});
  float previous = 0;
  const int steps = std::min<int>(static_cast<int>(day_.auctions.size()), kAuctionSteps);
  for (int i = 0; i < steps; ++i) {
    const MinuteRecord& a = day_.auctions[i];
    int x = std::min(strip.left + strip.width() * i / kAuctionSteps, strip.right);
    float price = a.price;
    if (price < kTinyPrice) price = previous;
    if (price >= kTinyPrice) {
      paths_.auctionPrice.push_back({x, priceY(price)});
      previous = price;
    }
    // An unmatched auction volume (negative) is drawn by its size in the falling colour.
    float volume = a.volumeOfMinute;
    int height = static_cast<int>(std::fabs(volume) / volumeMax_ * volumeArea.height());
    if (height > 0) paths_.auctionVolume.push_back({x, volumeArea.bottom - 1, volumeArea.bottom - 1 - height, volume > 0});
  }
}

int IntradayModel::minuteAt(Point p) const {
  const auto& minutes = day_.minutes;
  if (minutes.empty() || p.x < layout_.price.left || p.x >= layout_.price.right || p.y < layout_.price.top ||
      p.y >= layout_.volume.bottom)
    return -1;
  const int n = static_cast<int>(minutes.size());
  auto second = [&](int i) { return axisSecond(minutes[i].time); };
  for (int i = 0; i < n; ++i) {
    // Each record owns the x span between the midpoints to its neighbours, and the first and last
    // extend 100 axis seconds outward. On a shared edge pixel the earlier record wins.
    int lo = i == 0 ? second(0) - kFirstHitMargin : (second(i - 1) + second(i)) / 2;
    int hi = i == n - 1 ? second(i) + kFirstHitMargin : (second(i) + second(i + 1)) / 2;
    int x0 = axisX(layout_, std::max(lo, 0)), x1 = axisX(layout_, std::max(hi, 0));
    if (p.x >= x0 && p.x <= x1) return i;
  }
  return -1;
}

ListGrid IntradayModel::listGrid() const {
  ListGrid grid;
  // As many 220-px columns as fit, at least one, centred. A 1000 × 450 cell gives 4 columns from
  // 60 px in and (450 − 48) / 16 = 25 rows, a page of 100.
  grid.columns = std::max(1, cell_.width() / kListColumnWidth);
  grid.rowsPerColumn = std::max(1, (cell_.height() - kListHeaderRows) / kListRowHeight);
  grid.left = cell_.left + (cell_.width() - grid.columns * kListColumnWidth) / 2;
  grid.top = cell_.top + kListColumnTop;
  return grid;
}

int IntradayModel::listCount() const {
  switch (mode) {
    case IntradayMode::Ticks: return static_cast<int>(day_.ticks.size());
    case IntradayMode::Minutes: return static_cast<int>(day_.minutes.size());
    case IntradayMode::BigOrders: return static_cast<int>(bigTrades_.size());
    // The chart mode has no list rows.
    default: return 0;
  }
}

}  // namespace ostrel
