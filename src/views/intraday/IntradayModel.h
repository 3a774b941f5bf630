#pragma once
// The state of one intraday chart and what is computed from it: the layout of its cell,
// the stock's day, the price range and grid rows, and the pixel paths of the price,
// average, volume and auction lines. The input controller changes the state and calls
// update(); the renderers read a const model, so a paint changes nothing.
#include <cstdint>
#include <vector>

#include "views/intraday/IntradayDataProvider.h"
#include "views/intraday/IntradayLayout.h"
#include "views/side/SidePanelKind.h"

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

class IntradayModel {
 public:
  void setDay(IntradayDay day) { day_ = std::move(day); }
  void setCell(Rect cell) { cell_ = cell; }
  // Lays the cell out, computes the range and the paths, and settles the list start.
  void update();

  // Queries.
  int minuteAt(Point p) const;  // -1 outside the minutes or the price and volume areas
  double priceAt(int y) const;
  int priceY(double value) const;
  bool sideShown() const { return mode == IntradayMode::Chart && sideKind != SidePanelKind::None; }
  ListGrid listGrid() const;
  int listCount() const;  // rows of the list page of the current mode
  bool isSpecialTreatment() const;

  Rect cell() const { return cell_; }
  const IntradayLayout& layout() const { return layout_; }
  const IntradayDay& day() const { return day_; }
  const PriceRange& range() const { return range_; }
  float volumeMax() const { return volumeMax_; }
  const IntradayPaths& paths() const { return paths_; }
  const std::vector<BigTradeRow>& bigTrades() const { return bigTrades_; }

  // The state the controller changes directly.
  IntradayMode mode = IntradayMode::Chart;
  int subChart = kSubVolumeOnly;
  SidePanelKind sideKind = SidePanelKind::Ticks;
  int cursorMinute = -1;
  std::vector<int> selection;  // distinct minute indices picked with Shift or Ctrl
  bool crossHairOn = false;
  Point pointer{-1, -1};
  int pageStart = -1;
  bool freeze = false;
  std::int64_t now = 0;  // the service clock at the last update

 private:
  void computeRange();
  void computePaths();
  void computeAuction();

  Rect cell_{};
  IntradayLayout layout_;
  IntradayDay day_;
  PriceRange range_;
  float volumeMax_ = 0;
  IntradayPaths paths_;
  std::vector<BigTradeRow> bigTrades_;
};

}  // namespace ostrel
