// A full-HD K-line view with two panes painted through the view and the raster canvas,
// against a hand-written bare-QPainter drawing of the same elements in the same run: the
// backgrounds and frames, the candles, the dotted value grids with their left-axis labels,
// two moving-average lines over the candles and one curve in each pane.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "formula/FormulaDocument.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaSetSource.h"
#include "BenchApp.h"
#include "qt/QtCanvas.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartPalette.h"
#include "views/kline/KLineView.h"
#include "views/common/ValueGrid.h"

namespace ostrel {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Rows left at the bottom of the image; the view's client area is the rest.
constexpr int kTabBars = 17;
constexpr Rect kClient{0, 0, kWidth, kHeight - kTabBars};

// 2000 daily bars from a seeded random walk, returned unchanged for any period or adjustment;
// navigation and data requests do nothing, so repeated paints see the same input.
class BenchData : public KLineDataProvider {
 public:
  BenchData() {
    unsigned seed = 12345;
    float price = 10;
    for (int i = 0; i < 2000; ++i) {
      seed = seed * 1103515245u + 12345u;
      float open = price;
      // Each close moves -2% to +2% from its open in 0.1% steps, and the wicks reach 1% beyond the
      // body.
      float close = open * (1.0f + (static_cast<int>((seed >> 16) % 41) - 20) / 1000.0f);
      float high = std::max(open, close) * 1.01f, low = std::min(open, close) * 0.99f;
      // Times start at a fixed epoch second and step one day per bar.
      series.push_back({1262275200 + i * 86400, open, high, low, close, 1000.0f + i, 500});
      price = close;
    }
  }
  StockId currentId() override { return makeStockId(Market::SZ, 0x000001); }
  std::string stockName() override { return "平安银行"; }
  float circulatingShares() override { return 0; }
  std::vector<KBar> bars(KPeriod, AdjustMode) override { return series; }
  std::vector<ExRightsRecord> exRights() override { return {}; }
  void requestData(std::uint32_t, bool) override {}
  void refresh(SeriesKind) override {}
  bool previousStock() override { return false; }
  bool nextStock() override { return false; }
  bool backStock() override { return false; }
  std::vector<KBar> series;
};

// Two averages over the candles and one curve in each of the two default panes, the
// same curves the bare drawing computes by hand.
constexpr const char* kFormulaSources[] = {
    "id: 100\nname: MA\ndraw: 1\n---\nMA1:MA(CLOSE,5);\nMA2:MA(CLOSE,10);\n",
    "id: 105\nname: VOL\n---\nMAVOL:MA(VOL,5);\n",
    "id: 101\nname: MACD\n---\nDIF:MA(CLOSE,5)-MA(CLOSE,10);\n",
};

struct Fixture {
  BenchData data;
  FormulaEngine engine;
  FormulaLibrary library;
  std::unique_ptr<KLineView> view;
  Fixture() {
    FormulaGroup group;
    // A library that fails to reload aborts the process, so neither benchmark runs without its
    // formulas.
    for (const char* source : kFormulaSources) group.formulas.push_back(*parseFormulaSource(source));
    if (!library.reload(buildFormulaDocument({group}))) std::abort();
    KLineServices services;
    services.data = &data;
    services.engine = &engine;
    services.library = &library;
    // Pane settings go to a file in the temporary directory.
    services.paneConfigPath = (std::filesystem::temp_directory_path() / "ostrel-kline-bench.conf").string();
    view = std::make_unique<KLineView>(services, nullptr);
    // Two panes, matching the two pane series the bare drawing prepares.
    view->input().setPaneCount(2);
    view->resize(kClient);
  }
};

void BM_KLineViewThroughCanvas(benchmark::State& state) {
  ensureBenchApp();
  Fixture f;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  // Both benchmarks start from a black image, so pixels neither drawing touches are the same in
  // both.
  image.fill(Qt::black);
  // Kept across paints as the window keeps it.
  QtCanvasCache cache;
  for (auto _ : state) {
    QPainter painter(&image);
    QtCanvas canvas(painter, cache);
    f.view->paint(canvas);
  }
  VisibleRange r = f.view->model().range;
  // first and last are both inclusive, hence the + 1.
  state.counters["candles"] = r.last - r.first + 1;
}
BENCHMARK(BM_KLineViewThroughCanvas)->Unit(benchmark::kMicrosecond);

// What the bare drawing needs, taken from the view's model so that both draw the
// same candles in the same places.
struct BareScene {
  std::vector<KBar> bars;  // the visible ones
  PriceScale scale;
  Rect mainChart;
  Rect mainDrawing;
  std::vector<Rect> panes;
  Rect chartColumn;
  int pitch = 0;
  std::vector<double> averages[2];  // moving averages of the close, per visible bar
  // Per visible bar: index 0 holds the 5-bar volume average, index 1 the 5-bar minus 10-bar close
  // average, as the VOL and MACD formulas define them.
  std::vector<double> paneValues[2];
};

constexpr int kAveragePeriods[2] = {5, 10};

BareScene bareScene(Fixture& f) {
  BareScene scene;
  VisibleRange r = f.view->model().range;
  // Copies only the visible bars; first and last are inclusive indices into the full series.
  scene.bars.assign(f.data.series.begin() + r.first, f.data.series.begin() + r.last + 1);
  scene.scale = f.view->model().scale();
  scene.mainChart = f.view->model().layout().mainChart;
  scene.mainDrawing = f.view->model().layout().mainDrawing;
  scene.panes = f.view->model().layout().panes;
  scene.chartColumn = f.view->model().layout().chartColumn;
  scene.pitch = f.view->model().barPitch;
  for (int k = 0; k < 2; ++k) {
    for (int i = r.first; i <= r.last; ++i) {
      double sum = 0;
      // Near the start of the series fewer bars than the period exist, so only the i + 1 available
      // are averaged; e.g. at i = 2 the 5-bar average divides three closes by 3.
      int n = std::min(kAveragePeriods[k], i + 1);
      for (int j = i - n + 1; j <= i; ++j) sum += f.data.series[j].close;
      scene.averages[k].push_back(sum / n);
    }
  }
  for (int i = r.first; i <= r.last; ++i) {
    double sum = 0;
    int n = std::min(kAveragePeriods[0], i + 1);
    for (int j = i - n + 1; j <= i; ++j) sum += f.data.series[j].volume;
    scene.paneValues[0].push_back(sum / n);
    // The difference reuses the close averages, indexed from the first visible bar.
    scene.paneValues[1].push_back(scene.averages[0][i - r.first] - scene.averages[1][i - r.first]);
  }
  return scene;
}

QColor qcolor(Color c) { return QColor(c.r, c.g, c.b); }

// Dotted lines as the fastest plain Qt code draws them: a blit of a prepared row of
// alternating opaque and transparent pixels (a one-on, one-off dash pen is ten times slower).
QImage dottedRow(Color colour) {
  // Premultiplied ARGB so the transparent pixels blend away; every even column from x = 0 gets the
  // colour.
  QImage row(kWidth, 1, QImage::Format_ARGB32_Premultiplied);
  row.fill(Qt::transparent);
  for (int x = 0; x < kWidth; x += 2) row.setPixel(x, 0, qRgb(colour.r, colour.g, colour.b));
  return row;
}

void bareDottedLine(QPainter& painter, int left, int right, int y, const QImage& dotted) {
  // Copies the first right - left + 1 pixels of the row, so the line covers left to right
  // inclusive and each line starts on a lit pixel.
  painter.drawImage(QPoint(left, y), dotted, QRect(0, 0, right - left + 1, 1));
}

void bareGrid(QPainter& painter, Rect area, int topStrip, int bottomStrip, double lower, double upper,
              const QImage& dotted, const QFont& font) {
  const ChartPalette& palette = chartPalette();
  // Line rows, values and label decimals come from valueGridLayout for the area, its two strips
  // and the value range.
  ValueGridLayout grid = valueGridLayout(area, topStrip, bottomStrip, lower, upper, 2);
  painter.setPen(qcolor(palette.frame));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(area.left, area.top, area.width() - 1, area.height() - 1));
  // A dotted line also marks the lower edge of the top strip, apart from the value lines.
  bareDottedLine(painter, area.left, area.right - 1, area.top + topStrip, dotted);
  painter.setFont(font);
  QFontMetrics metrics(font);
  for (const GridLine& line : grid.lines) {
    bareDottedLine(painter, area.left, area.right - 1, line.y, dotted);
    QString label = QString::number(line.value, 'f', grid.decimals);
    painter.setPen(qcolor(palette.label));
    // Subtracting the label's advance right-aligns it 2 pixels left of the area; the baseline at y
    // - 7 + ascent puts the text's top 7 rows above the line.
    painter.drawText(QPoint(area.left - 2 - metrics.horizontalAdvance(label), line.y - 7 + metrics.ascent()), label);
  }
}

void bareCurve(QPainter& painter, const BareScene& scene, const std::vector<double>& values, Rect area,
               double lower, double upper, Color colour) {
  QPolygon curve;
  for (size_t i = 0; i < values.size(); ++i) {
    BarSlot slot = barSlot(scene.mainDrawing.left, static_cast<int>(i), scene.pitch);
    // Linear map of lower to area.bottom and upper to area.bottom - (height - 1); e.g. height 101,
    // lower 0, upper 10 and value 5 give bottom - 50.
    int y = area.bottom - static_cast<int>((values[i] - lower) * (area.height() - 1) / (upper - lower));
    curve << QPoint(slot.centre(), y);
  }
  painter.setPen(qcolor(colour));
  painter.drawPolyline(curve);
}

void BM_KLineElementsBareQPainter(benchmark::State& state) {
  ensureBenchApp();
  Fixture f;
  const BareScene scene = bareScene(f);
  const ChartPalette& palette = chartPalette();
  const Color curveColours[2] = {{255, 255, 255}, {255, 255, 0}};
  QFont font;
  font.setFamilies({"AR PL UMing CN", "WenQuanYi Zen Hei"});
  font.setPixelSize(12);
  font.setStyleStrategy(QFont::NoAntialias);
  const QImage dotted = dottedRow(palette.frame);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (auto _ : state) {
    QPainter painter(&image);
    const Rect& column = scene.chartColumn;
    painter.fillRect(QRect(column.left, column.top, column.width(), column.height()), qcolor(palette.background));

    const PriceScale& scale = scene.scale;
    bareGrid(painter, scene.mainChart, 17, 14, scale.lower, scale.upper, dotted, font);
    for (size_t i = 0; i < scene.bars.size(); ++i) {
      const KBar& bar = scene.bars[i];
      BarSlot slot = barSlot(scene.mainDrawing.left, static_cast<int>(i), scene.pitch);
      int yOpen = scale.y(bar.open), yClose = scale.y(bar.close);
      // These are prices, not rows, so open < close is a rise; falling candles are filled and the
      // rest outlined.
      QColor colour = qcolor(bar.open < bar.close ? palette.rise : bar.open > bar.close ? palette.fall : palette.level);
      int top = std::min(yOpen, yClose), bottom = std::max(yOpen, yClose);
      painter.setPen(colour);
      painter.drawLine(slot.centre(), scale.y(bar.high), slot.centre(), top);
      painter.drawLine(slot.centre(), bottom, slot.centre(), scale.y(bar.low));
      if (bar.open > bar.close) {
        // Filled bodies span bottom - top rows; outlines take one off width and height for the
        // pen's extra pixel.
        painter.fillRect(QRect(slot.x0, top, slot.bodyWidth, bottom - top), colour);
      } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(slot.x0, top, slot.bodyWidth - 1, bottom - top - 1));
      }
    }
    // The averages use the price scale's own top and bottom, so they share the candles' vertical
    // mapping.
    Rect averageArea{scene.mainChart.left, scale.top, scene.mainChart.right, scale.bottom};
    for (int k = 0; k < 2; ++k) {
      bareCurve(painter, scene, scene.averages[k], averageArea, scale.lower, scale.upper, curveColours[k]);
    }

    // At most two panes are drawn, as only two pane series are prepared; each pane's range is its
    // own series' minimum and maximum.
    for (size_t p = 0; p < scene.panes.size() && p < 2; ++p) {
      const Rect& pane = scene.panes[p];
      auto [lo, hi] = std::minmax_element(scene.paneValues[p].begin(), scene.paneValues[p].end());
      bareGrid(painter, pane, 17, 0, *lo, *hi, dotted, font);
      // Curves skip the 17-row top strip and stop one row above the pane's bottom.
      Rect curveArea{pane.left, pane.top + 17, pane.right, pane.bottom - 1};
      bareCurve(painter, scene, scene.paneValues[p], curveArea, *lo, *hi, curveColours[p]);
    }
  }
  // Reports the visible candle count, like the view benchmark, so both times can be read per
  // candle.
  state.counters["candles"] = static_cast<double>(scene.bars.size());
}
BENCHMARK(BM_KLineElementsBareQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
