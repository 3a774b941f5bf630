// Every page of the main frame repaints true: after page switches, stock changes and
// resizes (some while the page was hidden), the pixels the window system shows of the
// page equal a fresh paint of the page's state through the raster canvas, and two paints
// of one state draw the same.
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <functional>

#include "ClientTest.h"
#include "app/IntradayWindow.h"
#include "app/KLineWidget.h"
#include "app/QuoteTableWidget.h"
#include "app/SectorListWidget.h"
#include "gfx/RecordingCanvas.h"
#include "qt/QtCanvas.h"

namespace ostrel {
namespace {

constexpr int kArrivalMs = 15000;
constexpr QRgb kUntouched = 0xFFFF00FF;  // a colour no page element uses

class FrameRepaintTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(startUp(server_->port()));
    openWindow().resize(1300, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  ContentPanel& content() { return window_->content(); }

  // The widget drawn by the shown page's view, its drawn area and a fresh paint of it.
  struct Drawn {
    QWidget* widget;
    QSize size;
    std::function<void(Canvas&)> paint;
  };
  Drawn drawn() {
    switch (content().currentPage()) {
      case kIntradayPage: {
        IntradayWidget& charts = content().intraday().charts();
        const Rect c = charts.chartsClient();
        return {&charts, {c.width(), c.height()}, [&charts](Canvas& canvas) { charts.paintCharts(canvas); }};
      }
      case kKLinePage: {
        KLineWidget& chart = content().chart();
        return {&chart, {chart.width(), chart.height() - KLineWidget::kTabBarHeight},
                [&chart](Canvas& canvas) { chart.view().paint(canvas); }};
      }
      default: {
        QuoteTableWidget& table = content().quoteTable();
        return {&table, {table.width(), table.height() - QuoteTableWidget::kTabBarHeight},
                [&table](Canvas& canvas) { table.view().paint(canvas); }};
      }
    }
  }
  // Data of a new stock may still arrive while a step is compared, and a fresh paint reads
  // it at once while the window shows it at its next paint: compare again a few times; a
  // page that does not repaint true differs every time.
  std::string difference(const std::string& step) {
    std::string found;
    for (int attempt = 0; attempt < 5; ++attempt) {
      found = differenceOnce(step);
      if (found.empty()) break;
      QTest::qWait(200);
    }
    return found;
  }
  std::string differenceOnce(const std::string& step) {
    Drawn d = drawn();
    {
      RecordingCanvas first, second;
      d.paint(first);
      d.paint(second);
      if (first.describe() != second.describe()) return step + ": two paints of one state differ";
    }
    d.widget->update();
    QTest::qWait(50);
    QApplication::processEvents();
    const QPoint at = d.widget->mapTo(window_.get(), QPoint(0, 0));
    QImage a = window_->screen()
                   ->grabWindow(window_->winId(), at.x(), at.y(), d.size.width(), d.size.height())
                   .toImage()
                   .convertToFormat(QImage::Format_RGB32);
    QImage b(d.size, QImage::Format_RGB32);
    b.fill(kUntouched);
    {
      QPainter painter(&b);
      QtCanvas canvas(painter);
      d.paint(canvas);
    }
    if (a.size() != b.size())
      return step + ": window " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + ", fresh " +
             std::to_string(b.width()) + "x" + std::to_string(b.height());
    // The sector list is a widget of its own over the K-line chart's side column.
    QRect overlay;
    if (content().currentPage() == kKLinePage && content().chart().sectorList().isVisible())
      overlay = content().chart().sectorList().geometry();
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (!overlay.contains(x, y) && (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
          char text[200];
          std::snprintf(text, sizeof text, "%s (page %d): pixel (%d, %d) is %06X in the window, %06X in a fresh paint",
                        step.c_str(), content().currentPage(), x, y, a.pixel(x, y) & 0xFFFFFF, b.pixel(x, y) & 0xFFFFFF);
          return text;
        }
    return {};
  }
  void key(Qt::Key k) { QTest::keyClick(content().keyTarget(content().currentPage()), k); }
};

TEST_F(FrameRepaintTest, EveryPageAfterSwitchesStockChangesAndResizes) {
  ASSERT_EQ(content().currentPage(), kIntradayPage);
  EXPECT_EQ(difference("first paint"), "");
  key(Qt::Key_Enter);
  ASSERT_EQ(content().currentPage(), kKLinePage);
  QTRY_VERIFY_WITH_TIMEOUT(content().chart().view().model().bars().size() > 100, kArrivalMs);
  EXPECT_EQ(difference("K-line"), "");
  key(Qt::Key_PageDown);
  QTRY_VERIFY_WITH_TIMEOUT(content().chart().view().model().bars().size() > 100, kArrivalMs);
  EXPECT_EQ(difference("next stock"), "");
  key(Qt::Key_Escape);
  ASSERT_EQ(content().currentPage(), kQuotePage);
  QTRY_VERIFY_WITH_TIMEOUT(content().quoteTable().view().model().rowCount() > 0, kArrivalMs);
  EXPECT_EQ(difference("quote table"), "");
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(difference("rows down"), "");
  window_->resize(1000, 700);
  QTest::qWait(100);
  EXPECT_EQ(difference("table smaller"), "");
  key(Qt::Key_F5);  // the selected row in the chart
  ASSERT_EQ(content().currentPage(), kKLinePage);
  QTRY_VERIFY_WITH_TIMEOUT(content().chart().view().model().bars().size() > 100, kArrivalMs);
  EXPECT_EQ(difference("K-line resized while hidden"), "");
  key(Qt::Key_Return);
  ASSERT_EQ(content().currentPage(), kIntradayPage);
  EXPECT_EQ(difference("intraday resized while hidden"), "");
  key(Qt::Key_PageDown);
  EXPECT_EQ(difference("intraday next stock"), "");
  window_->resize(1301, 801);
  QTest::qWait(100);
  EXPECT_EQ(difference("intraday larger"), "");
  key(Qt::Key_F6);
  ASSERT_EQ(content().currentPage(), kUserStockPage);
  EXPECT_EQ(difference("user stocks resized while hidden"), "");
}

}  // namespace
}  // namespace ostrel
