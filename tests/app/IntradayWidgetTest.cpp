// The intraday charts through the raster canvas and in their widget: the pixels of one
// paint, and the widget's own pixels, read back from the window system after stock
// changes, sub-chart switches, layouts and resizes, against a fresh paint of the state;
// two paints of one state draw the same and read no data.
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/IntradayWidget.h"
#include "gfx/RecordingCanvas.h"
#include "market/MarketTime.h"
#include "qt/QtCanvas.h"
#include "support/QtTestApp.h"
#include "views/common/ChartPalette.h"

namespace ostrel {
namespace {

constexpr QRgb kUntouched = 0xFFFF00FF;  // a colour no chart element uses
const std::int64_t kDay = marketMidnight(2012, 5, 24);

// Two stocks with a morning of ticks each, the second rising, the first falling; counts the
// days it hands out.
class TwoStocks : public IntradayDataProvider {
 public:
  IntradayDay day(StockId id) override {
    ++reads;
    IntradayDay day;
    day.id = id;
    const bool second = id == kSecond;
    day.name = second ? "AB" : "CD";
    day.hasQuote = true;
    day.quote.previousClose = 10.0f;
    float price = 10.0f, volume = 0, amount = 0;
    for (int i = 0; i < 600; ++i) {
      price += ((i * 7919) % 5 - (second ? 1 : 3)) * 0.01f;
      volume += 50 + (i * 31) % 400;
      amount += 50 * price;
      day.ticks.push_back({static_cast<std::int32_t>(kDay + 9 * 3600 + 30 * 60 + i * 12), price, volume, amount,
                           price - 0.01f, 20, price + 0.01f, 30});
    }
    day.quote.time = day.ticks.back().time;
    day.quote.volume = volume;
    IntradaySeries intraday;
    intraday.rebuild(day.ticks, day.quote, kDay);
    day.minutes = intraday.minutes();
    return day;
  }
  void refresh(StockId, SeriesKind) override {}
  int reads = 0;
  static constexpr StockId kFirst = makeStockId(Market::SH, 0x600000);
  static constexpr StockId kSecond = makeStockId(Market::SH, 0x600004);
};

std::int64_t afterTheClose() { return kDay + 16 * 3600; }

TEST(IntradayPixels, OnePaintThroughTheRasterCanvas) {
  ensureTestApp();
  TwoStocks data;
  IntradayView view(IntradayServices{&data, afterTheClose}, nullptr);
  view.input().setView(IntradayMode::Chart, kSubCapital, static_cast<int>(SidePanelKind::None));
  view.resize({0, 0, 900, 500});
  view.input().setStock(TwoStocks::kFirst);
  QImage image(900, 500, QImage::Format_RGB32);
  image.fill(kUntouched);
  QPainter painter(&image);
  QtCanvas canvas(painter);
  view.paint(canvas);
  painter.end();
  const IntradayModel& m = view.model();
  const ChartPalette& palette = chartPalette();
  auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_NE(rgb(x, y), kUntouched & 0xFFFFFF) << x << "," << y;
  EXPECT_EQ(rgb(2, 2), palette.background.rgb());
  const IntradayLayout& l = m.layout();
  EXPECT_EQ(rgb(l.price.left, l.price.top + 3), palette.frame.rgb());
  // At the first minute the yellow average lies on the price (the first average is the
  // price); its volume bar is yellow down to the bottom.
  const Point first = m.paths().price[1];
  EXPECT_EQ(m.paths().average[1], first);
  EXPECT_EQ(rgb(first.x, first.y), 0xFFFF00u);
  const VerticalBar bar = m.paths().volume.front();
  EXPECT_EQ(rgb(bar.x, bar.y0), 0xFFFF00u);
  // The flat extension after the last minute runs to 15:00 at the last price.
  const Point last = m.paths().price.back();
  EXPECT_EQ(last.x, l.axisRight);
  EXPECT_EQ(rgb(last.x - 1, last.y), 0xFFFFFFu);
}

class IntradayRepaint : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    widget_ = std::make_unique<IntradayWidget>(IntradayServices{&data_, afterTheClose});
    widget_->resize(1100, 600);
    widget_->setStocks({TwoStocks::kFirst});
    widget_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
  }
  QImage shown() {
    widget_->update();
    QTest::qWait(50);
    QApplication::processEvents();
    const Rect c = widget_->chartsClient();
    QPixmap shot = widget_->screen()->grabWindow(widget_->winId(), 0, 0, c.width(), c.height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage fresh() {
    const Rect c = widget_->chartsClient();
    QImage image(c.width(), c.height(), QImage::Format_RGB32);
    image.fill(kUntouched);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    widget_->paintCharts(canvas);
    return image;
  }
  std::string difference(const std::string& step) {
    const int reads = data_.reads;
    RecordingCanvas first, second;
    widget_->paintCharts(first);
    widget_->paintCharts(second);
    if (first.describe() != second.describe()) return step + ": two paints of one state differ";
    if (data_.reads != reads) return step + ": a paint read the data";
    QImage a = shown(), b = fresh();
    if (a.size() != b.size())
      return step + ": window " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + ", fresh " +
             std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
          char text[160];
          std::snprintf(text, sizeof text, "%s: pixel (%d, %d) is %06X in the window, %06X in a fresh paint", step.c_str(), x,
                        y, a.pixel(x, y) & 0xFFFFFF, b.pixel(x, y) & 0xFFFFFF);
          return text;
        }
    return {};
  }

  TwoStocks data_;
  std::unique_ptr<IntradayWidget> widget_;
};

TEST_F(IntradayRepaint, EveryStepPaintsWhatAFreshPaintOfItsStatePaints) {
  EXPECT_EQ(difference("first paint"), "");
  for (StockId id : {TwoStocks::kSecond, TwoStocks::kFirst}) {
    widget_->setStocks({id});
    EXPECT_EQ(difference("stock " + std::to_string(id)), "");
  }
  for (int command : {4130, 4131, 4136, 4127, 4126, 4128}) {
    ASSERT_TRUE(widget_->command(command));
    EXPECT_EQ(difference("command " + std::to_string(command)), "");
  }
  widget_->setView(IntradayMode::Chart, kSubAuction, 0);
  EXPECT_EQ(difference("auction strip"), "");
  QTest::keyClick(widget_.get(), Qt::Key_Left);
  ASSERT_TRUE(widget_->view(0).model().crossHairOn);
  EXPECT_EQ(difference("cursor on"), "");
  QTest::keyClick(widget_.get(), Qt::Key_Escape);
  EXPECT_EQ(difference("Esc"), "");
  ASSERT_TRUE(widget_->command(4124));
  EXPECT_EQ(difference("tick page"), "");
  QTest::keyClick(widget_.get(), Qt::Key_Escape);
  for (int count : {4, 9, 2, 1}) {
    widget_->setLayout(count);
    EXPECT_EQ(widget_->viewCount(), count);
    EXPECT_EQ(difference("layout " + std::to_string(count)), "");
  }
  for (int width : {1101, 900, 1100}) {
    widget_->resize(width, 600);
    QTest::qWait(50);
    EXPECT_EQ(difference("width " + std::to_string(width)), "");
  }
}

// The side tab bar lists the intraday side panels, without 板 and 财 for an index, and a
// click on a tab shows its panel.
TEST(IntradayWidgetTabs, TheSideTabsAreTheIntradayTableForAStockOrAnIndex) {
  ensureTestApp();
  TwoStocks data;
  IntradayWidget widget(IntradayServices{&data, afterTheClose});
  widget.resize(900, 600);
  auto labels = [&widget] {
    QStringList texts;
    for (int i = 0; i < widget.sideTabs().count(); ++i) texts << widget.sideTabs().tabText(i);
    return texts.join(' ').toStdString();
  };
  widget.setStocks({TwoStocks::kFirst});
  EXPECT_EQ(labels(), "笔 板 价 财 单 筹");
  widget.sideTabs().setCurrentIndex(2);
  EXPECT_EQ(widget.view(0).model().sideKind, SidePanelKind::PriceTable);
  widget.setStocks({makeStockId(Market::SH, 0x1A0001)});
  EXPECT_EQ(labels(), "笔 价 单 筹");
  EXPECT_EQ(widget.view(0).model().sideKind, SidePanelKind::Ticks);  // the column starts on 笔 again
  widget.sideTabs().setCurrentIndex(3);
  EXPECT_EQ(widget.view(0).model().sideKind, SidePanelKind::IntradayChips);
}

TEST_F(IntradayRepaint, LayoutsAndCommandsReachEveryChart) {
  widget_->setLayout(3);  // not a layout
  EXPECT_EQ(widget_->viewCount(), 1);
  widget_->setLayout(6);
  ASSERT_EQ(widget_->viewCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(widget_->view(i).model().sideKind, SidePanelKind::None);
  ASSERT_TRUE(widget_->command(4134));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(widget_->view(i).model().subChart, kSubMainVsRetail);
  EXPECT_FALSE(widget_->command(4100));
  widget_->setLayout(1);
  EXPECT_EQ(widget_->view(0).model().sideKind, SidePanelKind::Ticks);
  EXPECT_EQ(widget_->view(0).model().subChart, kSubMainVsRetail);
}

}  // namespace
}  // namespace ostrel
