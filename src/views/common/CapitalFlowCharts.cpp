/*
 * Builds and draws the capital-flow sub-charts of the intraday chart, chosen by id 3–9 or 11.
 * capitalFlowSeries turns tick records into the one series an id needs. drawCapitalSubChart draws
 * the frame and title through drawSubChartFrame, then a value grid, then lines or bars. Money is
 * shown in units of 10 000 yuan. Plot maps a record index and a value to pixels inside the area
 * below the title separator.
 */
#include "views/common/CapitalFlowCharts.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "market/CapitalFlow.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/common/ValueGrid.h"

namespace ostrel {
namespace {

constexpr Point kTitleOffset{5, 3};
constexpr int kSeparatorOffset = 16;
constexpr int kTextGap = 5;          // between the title and the texts right of it
constexpr int kSlotsAcross = 241;    // x of record i is left + i * width / 241
constexpr int kBigTradeSlots = 242;  // big trades sit at (i + 1) / 242 of the width
constexpr int kBigTradeBarWidth = 4;
constexpr int kMainForceValueX = 95;
constexpr double kTenThousand = 10000;
constexpr double kHeatMax = 30;      // 交易热度 has a fixed range
constexpr double kBigTradeMargin = 1.01;
constexpr const char* kIndexNotice = "该指标对指数无效";

// Maps index and value to pixels. min lands on bottom − 1 and max on the top row. For example, top
// 100, bottom 201, min 0 and max 100 put v = 50 at y 150. y divides by max − min, so it is used
// only after the grid has accepted the range.
struct Plot {
  Rect area;
  double min = 0;
  double max = 1;
  int x(int i, int slots = kSlotsAcross) const { return area.left + i * area.width() / slots; }
  int y(double v) const {
    int height = area.height() - 1;
    return area.bottom - 1 - static_cast<int>((v - min) / ((max - min) / height));
  }
};

// Output longer than 95 characters is truncated by snprintf.
std::string format(const char* pattern, double value) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Texts placed one after another from x on the title row; returns the x after the last.
int drawTextRun(Canvas& canvas, int x, int y, const std::string& text, Color colour) {
  canvas.drawText(Point{x, y}, text, kChartFont, colour);
  return x + canvas.measureText(text, kChartFont).width;
}

// One point per record at an index-based x, so a full series spans the 241 slots of the width.
void drawSeries(Canvas& canvas, const Plot& plot, const CapitalSeries& series, int field, Color colour, int width = 2) {
  std::vector<Point> points;
  points.reserve(series.size());
  for (std::size_t i = 0; i < series.size(); ++i) points.push_back({plot.x(static_cast<int>(i)), plot.y(series[i][field])});
  canvas.drawPolyline(points, Pen{colour, width});
}

void drawIndexNotice(Canvas& canvas, Rect plot) {
  // The notice is centred in the lower half of the plot.
  Rect lower{plot.left + 4, (plot.top + plot.bottom) / 2, plot.right, plot.bottom};
  canvas.drawText(lower, kIndexNotice, kChartFont, chartPalette().text, {HAlign::Center, VAlign::Center});
}

// The grid over the plot in units of 10 000 yuan; false when the range is empty.
bool gridInTenThousands(Canvas& canvas, Plot& plot, double min, double max, Color label) {
  // The plot keeps its range in yuan while the grid labels it in ten-thousands, so lines and
  // labels share one scale.
  plot.min = min;
  plot.max = max;
  return drawValueGrid(canvas, plot.area, 0, 0, min / kTenThousand, max / kTenThousand, 2, label);
}

// 资金分析: total inflow and outflow.
void drawCapital(Canvas& canvas, Rect area, const CapitalSeries& s, int titleRight, Color label) {
  const ChartPalette& palette = chartPalette();
  const CapitalRecord& last = s.back();
  // The scale top comes from the last record only. A negative last inflow counts as 0.
  double m = std::max(last[kTotalIn] > 0 ? static_cast<double>(last[kTotalIn]) : 0.0, static_cast<double>(last[kTotalOut]));
  Plot plot{area};
  if (!gridInTenThousands(canvas, plot, 0, m, label)) return;
  // Here area is the plot below the separator, so area.top − kSeparatorOffset − 1 is the frame
  // top, and adding the title offset puts these texts on the title's row.
  int x = titleRight + kTextGap, y = area.top - kSeparatorOffset - 1 + kTitleOffset.y;
  x = drawTextRun(canvas, x, y, "流入:" + format("%.0f", last[kTotalIn] / kTenThousand), palette.rise);
  drawTextRun(canvas, x, y, "流出:" + format("%.0f", last[kTotalOut] / kTenThousand), palette.fallText);
  drawSeries(canvas, plot, s, kTotalIn, palette.rise);
  drawSeries(canvas, plot, s, kTotalOut, palette.fallText);
}

// The lowest and highest value of some fields over all records.
std::pair<double, double> extremes(const CapitalSeries& s, std::initializer_list<int> fields) {
  // lo and hi start at the float extremes so the first value replaces both.
  double lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  for (const CapitalRecord& r : s)
    for (int f : fields) {
      lo = std::min(lo, static_cast<double>(r[f]));
      hi = std::max(hi, static_cast<double>(r[f]));
    }
  return {lo, hi};
}

// 进场资金 and 离场资金: the three classes of inflow (offset 0) or outflow (offset 1).
void drawClassFlows(Canvas& canvas, Rect area, const CapitalSeries& s, int offset, int titleRight, Color label) {
  const CapitalRecord& last = s.back();
  // Offset 1 picks each class's outflow, so each outflow field must sit right after its inflow
  // field.
  const int fields[3] = {kLargeIn + offset, kMediumIn + offset, kSmallIn + offset};
  // 0 is included so the scale never starts above zero.
  double m = std::max({0.0, static_cast<double>(last[fields[0]]), static_cast<double>(last[fields[1]]),
                       static_cast<double>(last[fields[2]])});
  Plot plot{area};
  if (!gridInTenThousands(canvas, plot, 0, m, label)) return;
  const char* names[3] = {"主力:", "大户:", "散户:"};
  const Color colours[3] = {kMainLine, kBigHolderLine, kRetailLine};
  int x = titleRight + kTextGap, y = area.top - kSeparatorOffset - 1 + kTitleOffset.y;
  for (int k = 0; k < 3; ++k) x = drawTextRun(canvas, x, y, names[k] + format("%.0f", last[fields[k]] / kTenThousand), colours[k]);
  for (int k = 0; k < 3; ++k) drawSeries(canvas, plot, s, fields[k], colours[k]);
}

void drawMainVsRetail(Canvas& canvas, Rect area, const CapitalSeries& s, int titleRight, Color label) {
  const CapitalRecord& last = s.back();
  auto [lo, hi] = extremes(s, {kLargeNet, kMediumNet, kSmallNet});
  Plot plot{area};
  if (!gridInTenThousands(canvas, plot, lo, hi, label)) return;
  const char* patterns[3] = {"主力:%.0f", "大户:%.0f", "散户:%.0f"};
  const int fields[3] = {kLargeNet, kMediumNet, kSmallNet};
  const Color colours[3] = {kMainLine, kBigHolderLine, kRetailLine};
  // Here the lines are drawn before the texts, and each text is followed by an extra gap.
  for (int k = 0; k < 3; ++k) drawSeries(canvas, plot, s, fields[k], colours[k]);
  int x = titleRight + kTextGap, y = area.top - kSeparatorOffset - 1 + kTitleOffset.y;
  for (int k = 0; k < 3; ++k) x = drawTextRun(canvas, x, y, format(patterns[k], last[fields[k]] / kTenThousand), colours[k]) + kTextGap;
}

void drawBigTrades(Canvas& canvas, Rect area, const BigTradeSeries& s, Color label) {
  const ChartPalette& palette = chartPalette();
  // t starts at 1e-8, so an all-zero series still gives a non-empty range.
  double t = 1e-8;
  for (const BigTradeMinute& m : s) t = std::max({t, static_cast<double>(m.buy), static_cast<double>(m.sell)});
  // The grid is symmetric at ±1.01 t, which leaves a small margin above the tallest bar.
  if (!drawValueGrid(canvas, area, 0, 0, -kBigTradeMargin * t, kBigTradeMargin * t, 0, label)) return;
  const int h = area.height();
  // Reduces to top + h / 2. With h = 100, y0 is top + 50, and a buy equal to t reaches area.top.
  const int y0 = area.top + static_cast<int>(t * h / (2 * t));
  canvas.drawLine({area.left, y0}, {area.right - 1, y0}, Pen{{255, 255, 255}});
  for (std::size_t i = 0; i < s.size(); ++i) {
    // With width 242, record 0 sits at left + 1. Each bar is 4 px wide: buys above y0 and sells
    // below it.
    int x = area.left + area.width() * static_cast<int>(i + 1) / kBigTradeSlots;
    if (s[i].buy > 0) {
      int top = y0 - static_cast<int>(s[i].buy * h / (2 * t));
      canvas.fillRect({x, top, x + kBigTradeBarWidth, y0}, palette.rise);
    }
    if (s[i].sell > 0) {
      int bottom = y0 + static_cast<int>(s[i].sell * h / (2 * t));
      canvas.fillRect({x, y0, x + kBigTradeBarWidth, bottom}, palette.fallText);
    }
  }
}

void drawTradeHeat(Canvas& canvas, Rect area, const TradeCountSeries& counts, Color label) {
  // 交易热度 always uses the fixed range 0 to 30, whatever the counts hold.
  if (!drawValueGrid(canvas, area, 0, 0, 0, kHeatMax, 2, label)) return;
  Plot plot{area, 0, kHeatMax};
  std::vector<Point> points;
  points.reserve(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) points.push_back({plot.x(static_cast<int>(i)), plot.y(counts[i])});
  canvas.drawPolyline(points, Pen{kMainLine, 1});
}

// Id 4 has no entry because its title is built with the current value. Unknown ids get an empty
// title.
const char* titleOf(int id) {
  switch (id) {
    case 3: return "资金分析(万元)";
    case 5: return "进场资金(万元)";
    case 6: return "离场资金(万元)";
    case 7: return "主力资金净流";
    case 8: return "主散博弈(万元)";
    case 9: return "大单追踪";
    case 11: return "交易热度(数值为6时为一般热度，数值越大交易越活跃)";
    default: return "";
  }
}

constexpr int kMinimumCapitalRecords = 3;

// Ids 3 to 9 and 11 are capital sub-charts. Id 10 is not.
bool isCapitalSubChart(int id) { return id >= 3 && (id <= 9 || id == 11); }

}  // namespace

// Id 9 fills bigTrades, id 11 fills tradeCounts and the rest fill capital. The other members stay
// empty, and every member stays empty for an id that is not a capital sub-chart.
CapitalFlowSeries capitalFlowSeries(int id, const std::vector<TickRecord>& ticks) {
  CapitalFlowSeries series;
  if (!isCapitalSubChart(id)) return series;
  if (id == 9) series.bigTrades = buildBigTradeSeries(ticks);
  else if (id == 11) series.tradeCounts = buildTradeCountSeries(ticks);
  else series.capital = buildCapitalSeries(ticks);
  return series;
}

// Fills and frames the area and writes the title. It then rules a separator 16 px below the top
// and returns the part under that line.
Rect drawSubChartFrame(Canvas& canvas, Rect area, const char* title) {
  const ChartPalette& palette = chartPalette();
  canvas.fillRect(area, palette.background);
  canvas.frameRect(area, palette.frame);
  canvas.drawText(Point{area.left + kTitleOffset.x, area.top + kTitleOffset.y}, title, kChartFont, palette.text);
  const int separator = area.top + kSeparatorOffset;
  canvas.drawLine({area.left, separator}, {area.right - 1, separator}, Pen{palette.frame});
  return {area.left, separator + 1, area.right, area.bottom};
}

// Returns false only for an id that is not a capital sub-chart. Once the frame is drawn it returns
// true, even when there is too little data for a plot.
bool drawCapitalSubChart(Canvas& canvas, int id, Rect area, const CapitalFlowSeries& series, bool index, Color label) {
  if (!isCapitalSubChart(id)) return false;
  std::string title = titleOf(id);
  const CapitalSeries& capital = series.capital;
  // Id 4's title carries the last total net in ten-thousands, or 0 when there are no records.
  if (id == 4) title = format("资金净流 %.0f 万", capital.empty() ? 0.0 : capital.back()[kTotalNet] / kTenThousand);
  Rect plot = drawSubChartFrame(canvas, area, title.c_str());
  const int titleRight = area.left + kTitleOffset.x + canvas.measureText(title, kChartFont).width;
  // For an index, ids 4, 5, 6, 8 and 11 show only the notice. Ids 3, 7 and 9 still draw.
  const bool notForIndex = id == 4 || id == 5 || id == 6 || id == 8 || id == 11;
  if (index && notForIndex) {
    drawIndexNotice(canvas, plot);
    return true;
  }
  if (id == 11) {
    if (!series.tradeCounts.empty()) drawTradeHeat(canvas, plot, series.tradeCounts, label);
    return true;
  }
  if (id == 9) {
    const BigTradeSeries& big = series.bigTrades;
    // Fewer than three big-trade records leave only the frame.
    if (static_cast<int>(big.size()) >= kMinimumCapitalRecords) drawBigTrades(canvas, plot, big, label);
    return true;
  }
  if (static_cast<int>(capital.size()) < kMinimumCapitalRecords) return true;
  switch (id) {
    case 3: drawCapital(canvas, plot, capital, titleRight, label); break;
    case 4: {
      auto [lo, hi] = extremes(capital, {kTotalNet});
      Plot p{plot};
      if (gridInTenThousands(canvas, p, lo, hi, label)) drawSeries(canvas, p, capital, kTotalNet, chartPalette().rise);
      break;
    }
    case 5: drawClassFlows(canvas, plot, capital, 0, titleRight, label); break;
    case 6: drawClassFlows(canvas, plot, capital, 1, titleRight, label); break;
    case 7: {
      auto [lo, hi] = extremes(capital, {kLargeNet});
      Plot p{plot};
      if (gridInTenThousands(canvas, p, lo, hi, label)) {
        drawSeries(canvas, p, capital, kLargeNet, chartPalette().rise);
        // Id 7 puts the latest large net value at a fixed x on the title row, not after the title.
        canvas.drawText(Point{area.left + kMainForceValueX, area.top + kTitleOffset.y},
                        format("%.0f 万", capital.back()[kLargeNet] / kTenThousand), kChartFont, chartPalette().text);
      }
      break;
    }
    case 8: drawMainVsRetail(canvas, plot, capital, titleRight, label); break;
  }
  return true;
}

}  // namespace ostrel
