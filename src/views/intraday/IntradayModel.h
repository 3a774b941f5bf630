#pragma once
// The state of one intraday chart and what is computed from it: the layout of its cell,
// the stock's day, the price range and grid rows, the pixel paths of the price, average,
// volume and auction lines, the sub-chart's series, the list pages' rows and the side
// column. The input controller changes the state and calls update(); the renderers read a
// const model, so a paint changes nothing.
#include <cstdint>
#include <optional>
#include <vector>

#include "market/CapitalFlow.h"
#include "market/TickSide.h"
#include "views/common/CapitalFlowCharts.h"
#include "views/common/LabelColours.h"
#include "views/intraday/IntradayDataProvider.h"
#include "views/intraday/IntradayLayout.h"
#include "views/side/SidePanel.h"

namespace ostrel {

enum class IntradayMode { Chart = 1, Ticks = 2, Minutes = 3, BigOrders = 4 };

// A vertical bar from y0 to y1 at x.
struct VerticalBar {
  int x = 0;
  int y0 = 0;
  int y1 = 0;
  bool rising = true;
};

struct IntradayPaths {
  std::vector<Point> price;    // the price line with its flat extensions
  std::vector<Point> average;  // the running mean of the minute prices
  std::vector<VerticalBar> volume;
  std::vector<VerticalBar> indexChange;  // indices: the change over five minutes
  std::vector<int> minuteX;              // x of every minute record
  std::vector<Point> auctionPrice;
  std::vector<VerticalBar> auctionVolume;
};

// The grid of a list page: columns of rows.
struct ListGrid {
  int columns = 1;
  int rowsPerColumn = 1;
  int left = 0;  // x of the first column
  int top = 0;
  int pageSize() const { return columns * rowsPerColumn; }
};
inline constexpr int kListColumnWidth = 220;
inline constexpr int kListRowHeight = 16;
inline constexpr int kListHeaderRows = 48;  // height taken by the header line and the column captions

// Big trades for the big-order page: the 大单追踪 rule.
struct BigTradeRow {
  std::int32_t time = 0;
  float price = 0;
  float volume = 0;  // lots
  float amount = 0;  // yuan
  bool buy = true;
};
std::vector<BigTradeRow> bigTradeRows(const std::vector<TickRecord>& ticks);

// A row of the tick page: the trade volume (the first tick of the day carries its own) and,
// for a stock, the side of a tick after the first that changed the volume.
struct TickTrade {
  float volume = 0;
  std::optional<TickSide> side;
};
std::vector<TickTrade> tickTrades(const std::vector<TickRecord>& ticks, bool index);

// What the sub-chart of the model's id draws.
struct SubChartSeries {
  std::vector<double> volumeRatios;      // 量比, one per minute; empty without a base
  std::vector<BidAskMinute> bidAsk;      // 买卖力道
  CapitalFlowSeries capital;             // the capital-flow charts
};

class IntradayModel {
 public:
  // Takes the day, and with it what the side column shows of the stock.
  void setDay(IntradayDay day);
  void setCell(Rect cell) { cell_ = cell; }
  // Lays the cell out, computes the range, the paths, the sub-chart's series and the list
  // rows, settles the list start and brings the side column along, with the label colours
  // of the next paint.
  void update(LabelColours labels);

  // Queries.
  int minuteAt(Point p) const;  // -1 outside the minutes or the price and volume areas
  double priceAt(int y) const;
  int priceY(double value) const;
  bool sideShown() const { return mode == IntradayMode::Chart && sideKind != SidePanelKind::None; }
  ListGrid listGrid() const;
  int listCount() const;  // rows of the list page of the current mode
  bool isSpecialTreatment() const;
  // Whether the side column shows a stock's quote panel (see LabelColours).
  bool showsStockQuote() const;

  Rect cell() const { return cell_; }
  const IntradayLayout& layout() const { return layout_; }
  const IntradayDay& day() const { return day_; }
  const PriceRange& range() const { return range_; }
  float volumeMax() const { return volumeMax_; }
  const IntradayPaths& paths() const { return paths_; }
  const std::vector<BigTradeRow>& bigTrades() const { return bigTrades_; }
  const std::vector<TickTrade>& tickTrades() const { return tickTrades_; }
  const SubChartSeries& subSeries() const { return subSeries_; }
  const LabelColours& labels() const { return labels_; }
  const SideSnapshot& side() const { return side_; }
  // Where lines of untraded minutes end: the current minute while the day runs, the close
  // for a day that is over.
  int flatEndSecond() const;

  // The state the controller changes directly.
  IntradayMode mode = IntradayMode::Chart;
  int subChart = kSubVolumeOnly;
  SidePanelKind sideKind = SidePanelKind::Ticks;
  int cursorMinute = -1;
  std::vector<int> selection;  // distinct minute indices picked with Shift or Ctrl
  bool crossHairOn = false;
  Point pointer{-1, -1};
  int pageStart = -1;
  std::int64_t now = 0;  // the service clock at the last update

 private:
  void computeRange();
  void computePaths();
  void computeAuction();
  void computeDayRows();
  void computeSubSeries();
  void updateSide();

  Rect cell_{};
  IntradayLayout layout_;
  IntradayDay day_;
  PriceRange range_;
  float volumeMax_ = 0;
  IntradayPaths paths_;
  std::vector<BigTradeRow> bigTrades_;
  std::vector<TickTrade> tickTrades_;
  SubChartSeries subSeries_;
  // What the tick-based rows and series were last built for: the day (counted by setDay),
  // the mode and the sub-chart.
  std::uint64_t dayRevision_ = 0;
  std::uint64_t rowsRevision_ = 0;
  IntradayMode rowsMode_ = IntradayMode::Chart;
  std::uint64_t seriesRevision_ = 0;
  int seriesSubChart_ = -1;
  LabelColours labels_;
  SideSnapshot side_;
};

}  // namespace ostrel
