// The K-line view painted through the raster canvas: candle colours at the places the
// layout gives them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>

#include "support/QtTestApp.h"
#include "qt/QtCanvas.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartPalette.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineView.h"

namespace ostrel {
namespace {

class SeriesData : public KLineDataProvider {
 public:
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

TEST(KLinePixels, CandlesInRiseFallAndLevelColours) {
  ensureTestApp();
  ChartSettings::destroy();
  SeriesData data;
  // Rising, falling and level bars in turn, all between 9 and 11.
  for (int i = 0; i < 60; ++i) {
    float open = 10.0f, close = i % 3 == 0 ? 10.6f : i % 3 == 1 ? 9.4f : 10.0f;
    data.series.push_back({1262275200 + i * 86400, open, 10.8f, 9.2f, close, 1000, 500});
  }
  FormulaEngine engine;
  KLineServices services;
  services.data = &data;
  services.engine = &engine;
  auto dir = std::filesystem::temp_directory_path() / "ostrel-klinepixels";
  std::filesystem::create_directories(dir);
  services.paneConfigPath = (dir / "techwin.conf").string();
  KLineView view(services, nullptr);
  view.resize({0, 0, 1200, 683});

  QImage image(1200, 700, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    QtCanvas canvas(painter);
    view.paint(canvas);
  }
  const ChartPalette& palette = chartPalette();
  auto at = [&](int x, int y) { return static_cast<uint32_t>(image.pixel(x, y) & 0xFFFFFF); };
  const PriceScale& scale = view.model().scale();
  const Rect& area = view.model().layout().mainDrawing;
  VisibleRange range = view.model().range;
  ASSERT_EQ(range.first, 0);
  for (int i = 0; i < 3; ++i) {
    BarSlot slot = barSlot(area.left, i, view.model().barPitch);
    int middle = (scale.y(10.0) + scale.y(data.series[i].close)) / 2;
    Color expected = i == 0 ? palette.rise : i == 1 ? palette.fall : palette.level;
    // The wick is at the centre, above the body.
    EXPECT_EQ(at(slot.centre(), scale.y(10.7)), expected.rgb()) << "wick of bar " << i;
    if (i == 0) {
      EXPECT_EQ(at(slot.x0, middle), expected.rgb());                  // hollow: the outline
      EXPECT_EQ(at(slot.x0 + 2, middle), palette.background.rgb());    // and nothing inside
    } else if (i == 1) {
      EXPECT_EQ(at(slot.x0 + 2, middle), expected.rgb());              // filled
    } else {
      EXPECT_EQ(at(slot.x0 + 2, scale.y(10.0) - 1), expected.rgb());   // one pixel high, above the open
      EXPECT_EQ(at(slot.x0 + 2, scale.y(10.0)), palette.background.rgb());
    }
  }
  // The main chart is framed in the frame colour, the side column too.
  EXPECT_EQ(at(view.model().layout().mainChart.left, 100), palette.frame.rgb());
  EXPECT_EQ(at(view.model().layout().sideColumn.right - 1, 300), palette.frame.rgb());
  std::filesystem::remove_all(dir);
  ChartSettings::destroy();
}

}  // namespace
}  // namespace ostrel
