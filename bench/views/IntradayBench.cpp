// A full-HD intraday chart over a whole day of ticks with the 资金分析 sub-chart, painted
// through the view and the raster canvas (the capital series rebuilt from the ticks at every
// paint), against a hand-written bare-QPainter drawing of the same elements in the same run:
// the background, the area frames and grid lines with their price labels, the price and
// average lines, the volume bars and the two capital lines from series built beforehand.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdio>

#include "BenchApp.h"
#include "market/CapitalFlow.h"
#include "market/IntradaySeries.h"
#include "market/MarketTime.h"
#include "qt/QtCanvas.h"
#include "views/common/ChartPalette.h"
#include "views/intraday/IntradayView.h"

namespace ostrel {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The view's cell stops 17 rows above the image's bottom.
constexpr Rect kCell{0, 0, kWidth, kHeight - 17};
constexpr int kTicksPerMinute = 20;  // one tick every three seconds, 4840 in the day

// A fixed synthetic day: day() returns it for any stock and refresh() does nothing, so every paint
// sees the same input.
class BenchDay : public IntradayDataProvider {
 public:
  BenchDay() {
    const std::int64_t day = marketMidnight(2024, 3, 1);
    today.id = makeStockId(Market::SH, 0x600000);
    today.name = "PFYH";
    today.hasQuote = true;
    today.quote.previousClose = 10.0f;
    unsigned seed = 12345;
    float price = 10.0f, volume = 0, amount = 0;
    float high = price, low = price;
    for (int slot = 0; slot < kMinuteSlotsPerDay; ++slot) {
      // Each slot's ticks are placed in the minute before the slot's time, three seconds apart, so
      // 20 ticks fill that minute.
      const std::int64_t minuteStart = slotTime(slot, day) - 60;
      for (int k = 0; k < kTicksPerMinute; ++k) {
        seed = seed * 1103515245u + 12345u;
        // The price steps -2 to +2 cents per tick and never drops below 1.0; volume and amount are
        // running totals carried by each tick.
        price = std::max(1.0f, price + (static_cast<int>((seed >> 16) % 5) - 2) * 0.01f);
        float lots = 10.0f + (seed >> 20) % 900;
        volume += lots;
        amount += lots * price / 10.0f;  // thousands of yuan
        high = std::max(high, price);
        low = std::min(low, price);
        // Bid and ask sit one cent either side of the price, with fixed sizes.
        today.ticks.push_back({static_cast<std::int32_t>(minuteStart + k * 3), price, volume, amount, price - 0.01f, 50,
                               price + 0.01f, 60});
      }
    }
    // The quote is completed from the last tick and the day's extremes, so it agrees with the
    // ticks.
    today.quote.time = today.ticks.back().time;
    today.quote.high = high;
    today.quote.low = low;
    today.quote.volume = volume;
    IntradaySeries intraday;
    // The minute series is derived from the ticks once here, not at each paint.
    intraday.rebuild(today.ticks, today.quote, day);
    today.minutes = intraday.minutes();
  }
  IntradayDay day(StockId) override { return today; }
  void refresh(StockId, SeriesKind) override {}
  IntradayDay today;
};

struct Fixture {
  BenchDay data;
  IntradayView view{IntradayServices{&data, [] { return std::int64_t{0}; }}, nullptr};
  Fixture() {
    // Selects the chart mode, the capital sub-chart and a tick side panel, then sizes the view to
    // the cell before loading the stock.
    view.input().setView(IntradayMode::Chart, kSubCapital, static_cast<int>(SidePanelKind::Ticks));
    view.resize(kCell);
    view.input().setStock(data.today.id);
  }
};

void BM_IntradayViewThroughCanvas(benchmark::State& state) {
  ensureBenchApp();
  Fixture f;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QtCanvasCache cache;  // kept across paints as the window keeps it
  for (auto _ : state) {
    QPainter painter(&image);
    QtCanvas canvas(painter, cache);
    f.view.paint(canvas);
  }
  // Counters report the input size, so the paint time can be compared per tick or per minute.
  state.counters["ticks"] = static_cast<double>(f.data.today.ticks.size());
  state.counters["minutes"] = static_cast<double>(f.data.today.minutes.size());
}
BENCHMARK(BM_IntradayViewThroughCanvas)->Unit(benchmark::kMicrosecond);

QColor qcolor(Color c) { return QColor(c.r, c.g, c.b); }

QPolygon polygon(const std::vector<Point>& points) {
  QPolygon p;
  for (Point q : points) p << QPoint(q.x, q.y);
  return p;
}

void BM_IntradayElementsBareQPainter(benchmark::State& state) {
  ensureBenchApp();
  Fixture f;
  // Layout, paths and price range come from the view's own model, so the bare drawing puts each
  // element where the view puts it.
  const IntradayModel& model = f.view.model();
  const IntradayLayout& l = model.layout();
  const ChartPalette& palette = chartPalette();
  const QPolygon price = polygon(model.paths().price), average = polygon(model.paths().average);
  std::vector<QLine> volume;
  // Each volume bar becomes one vertical line, all drawn in a single drawLines call.
  for (const VerticalBar& bar : model.paths().volume) volume.emplace_back(bar.x, bar.y0, bar.x, bar.y1);
  // The capital lines over the sub-chart's plot, as the view scales them.
  const CapitalSeries capital = buildCapitalSeries(f.data.today.ticks);
  // The plot leaves a 17-row strip at the top of the sub-chart.
  const Rect plot{l.sub.left, l.sub.top + 17, l.sub.right, l.sub.bottom};
  // Both lines share one scale: a value equal to m maps to bottom - 1 - (height - 1), the plot's
  // top row, and zero maps to bottom - 1.
  const double m = std::max(capital.back()[kTotalIn], capital.back()[kTotalOut]);
  QPolygon in, out;
  for (std::size_t i = 0; i < capital.size(); ++i) {
    int x = plot.left + static_cast<int>(i) * plot.width() / 241;
    in << QPoint(x, plot.bottom - 1 - static_cast<int>(capital[i][kTotalIn] * (plot.height() - 1) / m));
    out << QPoint(x, plot.bottom - 1 - static_cast<int>(capital[i][kTotalOut] * (plot.height() - 1) / m));
  }
  // A non-antialiased 12-pixel font from the listed families, prepared once outside the timed
  // loop.
  QFont font;
  font.setFamilies({"AR PL UMing CN", "WenQuanYi Zen Hei"});
  font.setPixelSize(12);
  font.setStyleStrategy(QFont::NoAntialias);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const PriceRange& range = model.range();
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(QRect(kCell.left, kCell.top, kCell.width(), kCell.height()), qcolor(palette.background));
    painter.setPen(qcolor(palette.frame));
    painter.setBrush(Qt::NoBrush);
    // One pixel comes off width and height because drawRect's outline reaches one pixel past the
    // rect.
    for (const Rect& r : {l.price, l.volume, l.sub, l.side}) painter.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    // Lines at each row boundary from the top; k = 0 is the top edge, and the bottom edge is left
    // to the frame.
    for (int k = 0; k < range.rows; ++k) {
      int y = l.price.top + k * l.price.height() / range.rows;
      painter.drawLine(l.price.left, y, l.price.right - 1, y);
    }
    painter.setFont(font);
    // Labels run from range.low at k = 0 up to range.high at k = rows, with y counted from the
    // bottom; e.g. rows 4, low 9.8 and high 10.2 give 9.80, 9.90 ... 10.20 from the bottom line
    // up.
    for (int k = 0; k <= range.rows; ++k) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", range.low + (range.high - range.low) * k / range.rows);
      int y = l.price.top + (range.rows - k) * l.price.height() / range.rows;
      // Right-aligned in a 69-pixel box that ends one pixel left of the price area and starts 7
      // rows above the line.
      painter.drawText(QRect(l.price.left - 70, y - 7, 69, 12), Qt::AlignRight | Qt::AlignTop, QString::fromLatin1(text));
    }
    painter.setPen(QColor(255, 255, 0));
    painter.drawLines(volume.data(), static_cast<int>(volume.size()));
    painter.setPen(QColor(255, 255, 255));
    painter.drawPolyline(price);
    painter.setPen(QColor(255, 255, 0));
    painter.drawPolyline(average);
    // Two-pixel pens for the capital lines: inflow in the rise colour, outflow in the falling-text
    // colour.
    painter.setPen(QPen(qcolor(palette.rise), 2));
    painter.drawPolyline(in);
    painter.setPen(QPen(qcolor(palette.fallText), 2));
    painter.drawPolyline(out);
  }
}
BENCHMARK(BM_IntradayElementsBareQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
