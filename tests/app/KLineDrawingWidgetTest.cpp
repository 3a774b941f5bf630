// The drawing tools and the interval pick in the K-line widget, driven by Qt's mouse and
// key events offscreen: draw, select, move, delete and undo, each kept in the file.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/KLineWidget.h"
#include "platform/CommandNumbers.h"
#include "support/QtTestApp.h"
#include "views/common/ChartSettings.h"
#include "views/kline/drawings/DrawingFile.h"
#include "views/kline/drawings/DrawingToolbar.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kFirstDay = 1262304000;

// One bar per 86400 seconds from kFirstDay. The open cycles through nine steps of 0.2 from 10.0;
// the high is open + 0.6, the low open - 0.6 and the close open + 0.2. For example, bar 250 has
// 250 % 9 = 7, so it opens at 11.4.
KBar dayBar(int i) {
  const float open = 10.0f + static_cast<float>(i % 9) * 0.2f;
  return {kFirstDay + i * 86400, open, open + 0.6f, open - 0.6f, open + 0.2f, 1000, 5000};
}

class Days : public KLineDataProvider {
 public:
  StockId currentId() override { return makeStockId(Market::SH, 0x600000); }
  std::string stockName() override { return "浦发银行"; }
  float circulatingShares() override { return 100000; }
  // The same 300 bars come back for every period and adjustment mode.
  std::vector<KBar> bars(KPeriod, AdjustMode) override {
    std::vector<KBar> bars;
    for (int i = 0; i < 300; ++i) bars.push_back(dayBar(i));
    return bars;
  }
  std::vector<ExRightsRecord> exRights() override { return {}; }
  void requestData(std::uint32_t, bool) override {}
  void refresh(SeriesKind) override {}
  // The navigation calls return false, so the widget stays on its one stock.
  bool previousStock() override { return false; }
  bool nextStock() override { return false; }
  bool backStock() override { return false; }
};

class KLineDrawingWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    // The shared chart settings and any drawing file left from an earlier run are cleared. The
    // widget is then built against a fresh directory.
    ChartSettings::destroy();
    fs::remove_all(dir);
    KLineServices services;
    services.data = &data;
    // Every stock maps to the same drawing file, so stored() reads what the widget wrote.
    services.drawingFile = [this](StockId) { return file.string(); };
    widget = std::make_unique<KLineWidget>(services);
    widget->resize(1200, 700);
    widget->show();
  }
  void TearDown() override {
    // The widget is destroyed before its directory and the shared settings are removed.
    widget.reset();
    fs::remove_all(dir);
    ChartSettings::destroy();
  }
  const KLineModel& model() const { return widget->view().model(); }
  // Turns a bar index and a price into a widget pixel through the model's current axes. It must be
  // called again after anything that moves the axes.
  QPoint at(int bar, double price) const {
    const ChartAxes axes = model().axes();
    return {axes.x(bar), axes.scale.y(price)};
  }
  // The drag passes through its midpoint before the end, so the widget sees motion between the
  // press and the release.
  void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(widget.get(), Qt::LeftButton, modifiers, from);
    QTest::mouseMove(widget.get(), (from + to) / 2);
    QTest::mouseMove(widget.get(), to);
    QTest::mouseRelease(widget.get(), Qt::LeftButton, modifiers, to);
  }
  void click(QPoint p) { QTest::mouseClick(widget.get(), Qt::LeftButton, {}, p); }
  std::vector<ChartDrawing> stored() const { return readDrawingFile(file.string()).drawings; }
  std::vector<std::int32_t> anchorTimes() const {
    std::vector<std::int32_t> times;
    for (const DrawingAnchor& a : model().drawings.items().at(0).anchors) times.push_back(a.time);
    return times;
  }
  // Whether the widget shows the colour within a pixel of p.
  bool shows(QPoint p, QRgb colour) {
    // Checks the 3x3 pixels around p in a grab of the widget, so p should lie at least one pixel
    // inside the widget.
    const QImage image = widget->grab().toImage();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if ((image.pixel(p + QPoint(dx, dy)) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
  }

  fs::path dir = fs::temp_directory_path() / "ostrel-drawing-widget";
  fs::path file = dir / "600000.drw";
  Days data;
  std::unique_ptr<KLineWidget> widget;
};

TEST_F(KLineDrawingWidgetTest, DrawSelectMoveDeleteAndUndo) {
  // Alt+F12 shows the drawing toolbar. The click lands 4 pixels inside the Segment button's
  // rectangle.
  QTest::keyClick(widget.get(), Qt::Key_F12, Qt::AltModifier);
  ASSERT_TRUE(model().drawingEdit.toolbarShown);
  const Rect button = toolButtonRect(model().layout().mainDrawing, DrawingTool::Segment);
  click({button.left + 4, button.top + 4});
  ASSERT_EQ(model().drawingEdit.tool, DrawingTool::Segment);

  // A segment's anchors are the times of the bars under the press and the release, here bars 250
  // and 270.
  drag(at(250, 10.2), at(270, 11.2));
  ASSERT_EQ(model().drawings.items().size(), 1u);
  const std::vector<std::int32_t> placed{dayBar(250).time, dayBar(270).time};
  EXPECT_EQ(anchorTimes(), placed);
  EXPECT_EQ(stored(), model().drawings.items());
  const QPoint middle = (at(250, 10.2) + at(270, 11.2)) / 2;
  EXPECT_TRUE(shows(middle, 0xFFFF00)) << "the segment in its yellow";

  // A click away drops the selection, a click on the line takes it.
  click(at(200, 10.0) + QPoint(0, 200));
  EXPECT_EQ(model().drawingEdit.selected, -1);
  click(middle);
  EXPECT_EQ(model().drawingEdit.selected, 0);

  // The body moves by whole bars; the end handle moves one anchor.
  const int pitch = model().barPitch;
  // A drag of three bar pitches on the body shifts both anchors by three bars, from 250 and 270 to
  // 253 and 273.
  drag(middle, middle + QPoint(3 * pitch, 0));
  const std::vector<std::int32_t> moved{dayBar(253).time, dayBar(273).time};
  EXPECT_EQ(anchorTimes(), moved);
  // Dragging the end at bar 273 moves only that anchor, to bar 280.
  drag(at(273, 11.2), at(280, 11.2));
  const std::vector<std::int32_t> stretched{dayBar(253).time, dayBar(280).time};
  EXPECT_EQ(anchorTimes(), stretched);
  EXPECT_EQ(stored(), model().drawings.items());

  // When Delete empties the list, the drawing file is removed rather than left empty.
  QTest::keyClick(widget.get(), Qt::Key_Delete);
  EXPECT_TRUE(model().drawings.empty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(shows(middle, 0xFFFF00));

  // Undo walks back through the delete, the stretch, the move and the placing.
  QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(anchorTimes(), stretched);
  QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(anchorTimes(), moved);
  QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(anchorTimes(), placed);
  EXPECT_EQ(stored(), model().drawings.items());
  QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(model().drawings.empty());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(KLineDrawingWidgetTest, ShiftDragOrTheMenuItemPicksARangeAndShowsItsFigures) {
  // The Shift drag picks bars 260 to 279 inclusive, which makes 20 bars. Each bar has a volume of
  // 1000, giving 20000.
  drag(at(260, 10.5), at(279, 10.5), Qt::ShiftModifier);
  const auto& stats = model().interval.stats;
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->firstTime, dayBar(260).time);
  EXPECT_EQ(stats->lastTime, dayBar(279).time);
  EXPECT_EQ(stats->barCount, 20);
  EXPECT_DOUBLE_EQ(stats->volume, 20 * 1000.0);
  ASSERT_TRUE(stats->turnoverPercent);
  // A press elsewhere drops it.
  click(at(200, 10.0));
  EXPECT_FALSE(model().interval.stats);
  // From the menu item, a plain drag picks the range, right to left as well.
  widget->view().input().command(cmd::kIntervalStats);
  drag(at(279, 10.5), at(270, 10.5));
  ASSERT_TRUE(model().interval.stats);
  EXPECT_EQ(model().interval.stats->firstTime, dayBar(270).time);
  EXPECT_EQ(model().interval.stats->barCount, 10);
  QTest::keyClick(widget.get(), Qt::Key_Escape);
  EXPECT_FALSE(model().interval.stats);
}

}  // namespace
}  // namespace ostrel
