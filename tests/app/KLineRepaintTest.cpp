// The K-line page's own pixels, read back from the window system, against a fresh paint
// of the same state after every step a user takes: stock changes, zooms, period switches,
// the cursor on and off, Esc, resizes and a quote server that went away. A paint that
// leaves any pixel of an earlier paint behind shows up as a difference, and so does one
// that does not repeat itself or changes the state it paints.
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "ClientTest.h"
#include "app/KLineWidget.h"
#include "gfx/RecordingCanvas.h"
#include "qt/QtCanvas.h"
#include "views/kline/drawings/DrawingToolbar.h"

namespace ostrel {
namespace {

constexpr int kArrivalMs = 15000;
constexpr QRgb kUntouched = 0xFFFF00FF;  // a colour no chart element uses

class KLineRepaintTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(startUp(server_->port()));
    openWindow().resize(1400, 800);
    ASSERT_TRUE(window_->runCommand(cmd::kKLine));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  KLineWidget& chart() { return window_->content().chart(); }
  const KLineModel& model() { return chart().view().model(); }

  // What the window system shows of the chart, without the tab bars.
  QImage shown() {
    chart().update();
    QTest::qWait(50);
    QApplication::processEvents();
    const QRect area(chart().mapTo(window_.get(), QPoint(0, 0)),
                     QSize(chart().width(), chart().height() - KLineWidget::kTabBarHeight));
    QPixmap shot = window_->screen()->grabWindow(window_->winId(), area.x(), area.y(), area.width(), area.height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage fresh() {
    QImage image(chart().width(), chart().height() - KLineWidget::kTabBarHeight, QImage::Format_RGB32);
    image.fill(kUntouched);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    chart().view().paint(canvas);
    return image;
  }
  // Two paints of one state draw the same and leave the model as it was; an empty text
  // when they do.
  std::string impurity(const char* step) {
    const std::vector<TickRow> ticks = model().side().tickRows;
    const VisibleRange range = model().range;
    RecordingCanvas first, second;
    chart().view().paint(first);
    chart().view().paint(second);
    if (first.describe() != second.describe()) return std::string(step) + ": two paints of one state differ";
    if (model().side().tickRows != ticks || model().range != range) return std::string(step) + ": a paint changed the model";
    return {};
  }
  // The first pixel where the window differs from a fresh paint, or an empty text.
  std::string difference(const char* step) {
    if (std::string found = impurity(step); !found.empty()) return found;
    QImage a = shown(), b = fresh();
    if (a.size() != b.size())
      return std::string(step) + ": window " + std::to_string(a.width()) + "x" + std::to_string(a.height()) +
             ", fresh paint " + std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
          char text[160];
          std::snprintf(text, sizeof text, "%s: pixel (%d, %d) is %06X in the window, %06X in a fresh paint", step, x, y,
                        a.pixel(x, y) & 0xFFFFFF, b.pixel(x, y) & 0xFFFFFF);
          return text;
        }
    return {};
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&chart(), k, m); }
  void waitForBars() { QTRY_VERIFY_WITH_TIMEOUT(model().bars().size() > 100, kArrivalMs); }

};

TEST_F(KLineRepaintTest, EveryStepPaintsWhatAFreshPaintOfItsStatePaints) {
  waitForBars();
  EXPECT_EQ(difference("first paint"), "");
  for (int i = 0; i < 3; ++i) {
    key(Qt::Key_PageDown);
    waitForBars();
    EXPECT_EQ(difference("next stock"), "");
  }
  key(Qt::Key_Up);
  EXPECT_EQ(difference("zoom in"), "");
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(difference("zoom out"), "");
  key(Qt::Key_Left);
  ASSERT_TRUE(model().crossHairOn);
  EXPECT_EQ(difference("cursor on"), "");
  for (int i = 0; i < 5; ++i) key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(difference("cursor moved with a selection"), "");
  key(Qt::Key_Escape);
  EXPECT_FALSE(model().crossHairOn);
  EXPECT_EQ(model().range.cursor, -1);
  EXPECT_EQ(difference("Esc"), "");
  for (KPeriod period : {KPeriod::Week, KPeriod::Min5, KPeriod::Month, KPeriod::Day}) {
    chart().view().input().setPeriod(period);
    QTest::qWait(200);
    EXPECT_EQ(difference(periodName(period).c_str()), "");
  }
  for (int width : {1401, 1400, 900, 1400}) {
    window_->resize(width, 800);
    QTest::qWait(100);
    EXPECT_EQ(window_->width(), width);
    EXPECT_EQ(difference(("width " + std::to_string(width)).c_str()), "");
  }
}

TEST_F(KLineRepaintTest, AStockWithoutDataShowsNoOtherStocksPanesWhileTheServerIsAway) {
  waitForBars();
  ASSERT_TRUE(model().panes().front()->hasValues);
  server_.reset();
  // The stock after the next has no local bars, and none can arrive now.
  key(Qt::Key_PageDown);
  key(Qt::Key_PageDown);
  QTest::qWait(300);
  ASSERT_TRUE(model().bars().empty());
  for (const auto& pane : model().panes()) EXPECT_FALSE(pane->hasValues);
  EXPECT_EQ(difference("stock without data"), "");
}

TEST_F(KLineRepaintTest, DrawingsPaintAsAFreshPaintThroughAPeriodChangeAndBack) {
  waitForBars();
  key(Qt::Key_F12, Qt::AltModifier);
  ASSERT_TRUE(model().drawingEdit.toolbarShown);
  EXPECT_EQ(difference("the drawing toolbar"), "");
  auto place = [&](DrawingTool tool, int barsBack1, double share1, int barsBack2, double share2) {
    const Rect button = toolButtonRect(model().layout().mainDrawing, tool);
    QTest::mouseClick(&chart(), Qt::LeftButton, {}, QPoint(button.left + 4, button.top + 4));
    const ChartAxes axes = model().axes();
    auto point = [&](int barsBack, double share) {
      return QPoint(axes.x(model().range.last - barsBack), axes.scale.top + static_cast<int>(share * (axes.scale.bottom - axes.scale.top)));
    };
    QTest::mousePress(&chart(), Qt::LeftButton, {}, point(barsBack1, share1));
    QTest::mouseMove(&chart(), point(barsBack2, share2));
    QTest::mouseRelease(&chart(), Qt::LeftButton, {}, point(barsBack2, share2));
  };
  place(DrawingTool::Segment, 40, 0.8, 10, 0.3);
  place(DrawingTool::Fibonacci, 30, 0.9, 5, 0.2);
  ASSERT_EQ(model().drawings.items().size(), 2u);
  EXPECT_EQ(difference("a trend line and a retracement"), "");
  // Esc drops the selected retracement and leaves the chart on its page.
  ASSERT_GE(model().drawingEdit.selected, 0);
  key(Qt::Key_Escape);
  EXPECT_EQ(model().drawingEdit.selected, -1);
  EXPECT_EQ(window_->content().currentPage(), kKLinePage);
  EXPECT_EQ(difference("Esc"), "");
  for (KPeriod period : {KPeriod::Min5, KPeriod::Week, KPeriod::Day}) {
    chart().view().input().setPeriod(period);
    QTest::qWait(200);
    EXPECT_EQ(difference(periodName(period).c_str()), "");
  }
  EXPECT_EQ(model().drawings.items().size(), 2u);
}

}  // namespace
}  // namespace ostrel
