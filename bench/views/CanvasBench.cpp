// Candles painted through the raster Canvas against the same candles painted with bare
// QPainter calls, on a full-HD image, in the same run.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <vector>

#include "BenchApp.h"
#include "qt/QtCanvas.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartPalette.h"

namespace ostrel {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The plot area as left, top, right and bottom edges, so its width is 1920 - 291 - 72 = 1557
// pixels; that width over kDefaultBarPitch sets how many candles are drawn.
constexpr Rect kArea{72, 17, kWidth - 291, 700};

// Pixel rows rather than prices, so a smaller y is a higher price: high is at or above the body's
// top row and low at or below its bottom row.
struct Candle {
  int open, close, high, low;  // already mapped to y
};

std::vector<Candle> makeCandles(int count) {
  std::vector<Candle> candles;
  // A fixed seed and linear congruential step give every run the same candles; different bit
  // slices of each seed drive the close and the two wicks.
  unsigned seed = 12345;
  int price = 360;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    int open = price;
    // The close moves -20 to +20 pixels from the open, then is clamped 30 pixels inside the area
    // so the walk never leaves it; the next candle opens at this close.
    int close = open + static_cast<int>((seed >> 16) % 41) - 20;
    close = std::clamp(close, kArea.top + 30, kArea.bottom - 30);
    int high = std::min(open, close) - static_cast<int>((seed >> 8) % 12);
    int low = std::max(open, close) + static_cast<int>((seed >> 4) % 12);
    candles.push_back({open, close, high, low});
    price = close;
  }
  return candles;
}

const std::vector<Candle>& candles() {
  // Built once on first use and shared by both benchmarks, so both paint identical candles.
  static std::vector<Candle> all = makeCandles(kArea.width() / kDefaultBarPitch);
  return all;
}

void paintThroughCanvas(Canvas& canvas) {
  const ChartPalette& palette = chartPalette();
  canvas.fillRect(kArea, palette.background);
  canvas.frameRect(kArea, palette.frame);
  int position = 0;
  for (const Candle& c : candles()) {
    BarSlot slot = barSlot(kArea.left, position++, kDefaultBarPitch);
    // A smaller close y means a higher close price, so open > close picks the rise colour; only
    // candles with open < close in y are filled.
    Color color = c.open > c.close ? palette.rise : c.open < c.close ? palette.fall : palette.level;
    int top = std::min(c.open, c.close), bottom = std::max(c.open, c.close);
    canvas.drawLine({slot.centre(), c.high}, {slot.centre(), top}, {color});
    canvas.drawLine({slot.centre(), bottom}, {slot.centre(), c.low}, {color});
    // bottom + 1 makes the body include its lower row, matching the bare drawing's height of
    // bottom - top + 1.
    Rect body{slot.x0, top, slot.bodyRight(), bottom + 1};
    if (c.open < c.close) canvas.fillRect(body, color);
    else canvas.frameRect(body, color);
  }
}

void paintBare(QPainter& painter) {
  const ChartPalette& palette = chartPalette();
  auto q = [](Color c) { return QColor(c.r, c.g, c.b); };
  painter.fillRect(QRect(kArea.left, kArea.top, kArea.width(), kArea.height()), q(palette.background));
  painter.setPen(q(palette.frame));
  // A one-pixel pen outlines width + 1 pixels with drawRect, so one is taken off each side to
  // frame the same pixels as fillRect.
  painter.drawRect(QRect(kArea.left, kArea.top, kArea.width() - 1, kArea.height() - 1));
  int position = 0;
  int body = candleBodyWidth(kDefaultBarPitch);
  for (const Candle& c : candles()) {
    // The slot origin and wick centre come straight from the pitch and body width instead of from
    // barSlot.
    int x0 = kArea.left + position++ * kDefaultBarPitch;
    int centre = x0 + body / 2;
    QColor color = q(c.open > c.close ? palette.rise : c.open < c.close ? palette.fall : palette.level);
    int top = std::min(c.open, c.close), bottom = std::max(c.open, c.close);
    painter.setPen(color);
    painter.drawLine(centre, c.high, centre, top);
    painter.drawLine(centre, bottom, centre, c.low);
    if (c.open < c.close) {
      painter.fillRect(QRect(x0, top, body, bottom - top + 1), color);
    } else {
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRect(x0, top, body - 1, bottom - top));
    }
  }
}

void BM_CandlesThroughCanvas(benchmark::State& state) {
  ensureBenchApp();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    // A new QPainter per iteration, so beginning and ending the paint is timed in every frame, as
    // in the bare benchmark.
    QPainter painter(&image);
    QtCanvas canvas(painter);
    paintThroughCanvas(canvas);
  }
  // Lets the frame time be read per candle.
  state.counters["candles"] = static_cast<double>(candles().size());
}
BENCHMARK(BM_CandlesThroughCanvas)->Unit(benchmark::kMicrosecond);

void BM_CandlesBareQPainter(benchmark::State& state) {
  ensureBenchApp();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    paintBare(painter);
  }
  state.counters["candles"] = static_cast<double>(candles().size());
}
BENCHMARK(BM_CandlesBareQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
