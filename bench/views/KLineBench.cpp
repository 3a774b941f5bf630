// A full-HD K-line view with two panes painted through the view and the raster canvas,
// against the same candles painted with bare QPainter calls, in the same run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>

#include "platform/qt/QtCanvas.h"
#include "views/BarGeometry.h"
#include "views/ChartPalette.h"
#include "views/ChartSettings.h"
#include "views/KLineView.h"

namespace ostrel {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

class BenchData : public KLineDataProvider {
 public:
  BenchData() {
    unsigned seed = 12345;
    float price = 10;
    for (int i = 0; i < 2000; ++i) {
      seed = seed * 1103515245u + 12345u;
      float open = price;
      float close = open * (1.0f + (static_cast<int>((seed >> 16) % 41) - 20) / 1000.0f);
      float high = std::max(open, close) * 1.01f, low = std::min(open, close) * 0.99f;
      series.push_back({1262275200 + i * 86400, open, high, low, close, 1000.0f + i, 500});
      price = close;
    }
  }
  StockId currentId() override { return makeStockId(Market::SZ, 0x000001); }
  std::string stockName() override { return "平安银行"; }
  float circulatingShares() override { return 0; }
  std::vector<KBar> bars(int, AdjustMode) override { return series; }
  std::vector<ExRightsRecord> exRights() override { return {}; }
  void requestData(std::uint32_t, bool) override {}
  void refresh(SeriesKind) override {}
  bool previousStock() override { return false; }
  bool nextStock() override { return false; }
  bool backStock() override { return false; }
  std::vector<KBar> series;
};

void ensureApp() {
  static int argc = 1;
  static char name[] = "kline_bench";
  static char* argv[] = {name, nullptr};
  static bool platformChosen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
  static QGuiApplication app(argc, argv);
  (void)platformChosen;
}

struct Fixture {
  BenchData data;
  FormulaEngine engine;
  std::unique_ptr<KLineView> view;
  Fixture() {
    KLineServices services;
    services.data = &data;
    services.engine = &engine;
    services.paneConfigPath = (std::filesystem::temp_directory_path() / "ostrel-kline-bench.conf").string();
    view = std::make_unique<KLineView>(services, nullptr);
    view->setPaneCount(2);
  }
};

void BM_KLineViewThroughCanvas(benchmark::State& state) {
  ensureApp();
  Fixture f;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    QtCanvas canvas(painter);
    f.view->draw(canvas, {0, 0, kWidth, kHeight - 17});
  }
  VisibleRange r = f.view->visibleRange();
  state.counters["candles"] = r.last - r.first + 1;
}
BENCHMARK(BM_KLineViewThroughCanvas)->Unit(benchmark::kMicrosecond);

// The same candles on the same scale, nothing else.
void BM_KLineCandlesBareQPainter(benchmark::State& state) {
  ensureApp();
  Fixture f;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    QtCanvas canvas(painter);
    f.view->draw(canvas, {0, 0, kWidth, kHeight - 17});
  }
  const PriceScale scale = f.view->scale();
  const Rect area = f.view->layout().mainDrawing;
  const Rect chart = f.view->layout().mainChart;
  const VisibleRange r = f.view->visibleRange();
  const int pitch = f.view->barPitch();
  const ChartPalette& palette = chartPalette();
  auto q = [](Color c) { return QColor(c.r, c.g, c.b); };
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(QRect(chart.left, chart.top, chart.width(), chart.height()), q(palette.background));
    for (int i = r.first; i <= r.last; ++i) {
      const KBar& bar = f.data.series[i];
      BarSlot slot = barSlot(area.left, i - r.first, pitch);
      int yOpen = scale.y(bar.open), yClose = scale.y(bar.close);
      QColor colour = q(bar.open < bar.close ? palette.rise : bar.open > bar.close ? palette.fall : palette.level);
      int top = std::min(yOpen, yClose), bottom = std::max(yOpen, yClose);
      painter.setPen(colour);
      painter.drawLine(slot.centre(), scale.y(bar.high), slot.centre(), top);
      painter.drawLine(slot.centre(), bottom, slot.centre(), scale.y(bar.low));
      if (bar.open > bar.close) {
        painter.fillRect(QRect(slot.x0, top, slot.bodyWidth, bottom - top), colour);
      } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(slot.x0, top, slot.bodyWidth - 1, bottom - top - 1));
      }
    }
  }
  state.counters["candles"] = r.last - r.first + 1;
}
BENCHMARK(BM_KLineCandlesBareQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
