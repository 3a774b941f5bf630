// Drawings on the K-line view: placing them with each tool, their anchors through zoom,
// scrolling, period and adjustment changes, and their file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx/RecordingCanvas.h"
#include "platform/CommandNumbers.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineView.h"
#include "views/kline/drawings/DrawingFile.h"
#include "views/kline/drawings/DrawingToolbar.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Each daily bar's time is this value plus 86400 seconds per bar index. Drawing anchors store such
// times, so the tests compare an anchor's time with dayBar(i).time to tell which bar it landed on.
constexpr std::int32_t kFirstDay = 1262304000;  // the first daily bar's time
// 200 days split evenly into 40 weeks of five. The weekly loop reads days[i + 4], so it never
// reads past the end.
constexpr int kDays = 200;
constexpr int kExRightsBar = 100;  // backward adjustment doubles the prices from this bar on
// magentaLines counts lines drawn with exactly this pen colour. A drawing given this colour can
// then be told apart from the chart's own lines.
constexpr Color kMagenta{255, 0, 255};
constexpr int kMagentaCommand = cmd::kDrawingColourBase + 5;

// A daily drawing of the tool over these anchors, in the default colour and style.
ChartDrawing dailyDrawing(DrawingTool tool, std::vector<DrawingAnchor> anchors) {
  // Only the tool, the daily family and the anchors are set. Colour, style, width and text keep
  // ChartDrawing's defaults.
  ChartDrawing drawing;
  drawing.tool = tool;
  drawing.family = DrawingFamily::Daily;
  drawing.anchors = std::move(anchors);
  return drawing;
}

// The open cycles through nine values, 10.0 to 11.6 in steps of 0.2. High is open + 0.6, low is
// open − 0.6 and close is open + 0.2. For example, i = 150 gives 150 % 9 = 6, so open 11.2, high
// 11.8, low 10.6 and close 11.4.
KBar dayBar(int i) {
  const float open = 10.0f + static_cast<float>(i % 9) * 0.2f;
  return {kFirstDay + i * 86400, open, open + 0.6f, open - 0.6f, open + 0.2f, 1000, 5000};
}

// Daily bars, their weeks of five days, a day of five-minute bars; backward adjustment
// doubles the prices from kExRightsBar on.
class PeriodData : public KLineDataProvider {
 public:
  StockId currentId() override { return makeStockId(Market::SH, 0x600000); }
  std::string stockName() override { return "浦发银行"; }
  float circulatingShares() override { return 0; }
  // Every call rebuilds the series from dayBar. Switching period or adjustment therefore always
  // derives from the same daily prices.
  std::vector<KBar> bars(KPeriod period, AdjustMode mode) override {
    std::vector<KBar> days;
    for (int i = 0; i < kDays; ++i) {
      KBar b = dayBar(i);
      // Only backward adjustment scales prices, and only from kExRightsBar on. Any other mode
      // returns the traded prices unchanged.
      if (mode == AdjustMode::Backward && i >= kExRightsBar) {
        for (float* price : {&b.open, &b.high, &b.low, &b.close}) *price *= 2;
      }
      days.push_back(b);
    }
    if (period == KPeriod::Day) return days;
    std::vector<KBar> out;
    // A week copies its fifth day, which gives it that day's time and close. The open comes from
    // the first day, and high and low are taken over all five days. Day d therefore falls in week
    // d / 5: day 152 goes to week 30 and day 171 to week 34.
    if (period == KPeriod::Week) {
      for (int i = 0; i < kDays; i += 5) {
        KBar w = days[i + 4];
        w.open = days[i].open;
        for (int k = i; k < i + 5; ++k) {
          w.high = std::max(w.high, days[k].high);
          w.low = std::min(w.low, days[k].low);
        }
        out.push_back(w);
      }
      return out;
    }
    // Any period other than Day or Week gets 48 five-minute bars, 300 seconds apart. They start 9
    // h 35 min into the day of the last daily bar, and their prices reuse dayBar(0..47).
    for (int m = 0; m < 48; ++m) {
      KBar b = dayBar(m);
      b.time = kFirstDay + (kDays - 1) * 86400 + 9 * 3600 + 35 * 60 + m * 300;
      out.push_back(b);
    }
    return out;
  }
  // There are no ex-rights records and the requests do nothing, so all the chart sees comes from
  // bars(). The stock-moving calls report failure, so the stock never changes.
  std::vector<ExRightsRecord> exRights() override { return {}; }
  void requestData(std::uint32_t, bool) override {}
  void refresh(SeriesKind) override {}
  bool previousStock() override { return false; }
  bool nextStock() override { return false; }
  bool backStock() override { return false; }
};

// This host counts drawing-menu requests. It answers every note prompt with `note`, so a drawing
// placed with the Text tool carries that text.
class NoteHost : public KLineHost {
 public:
  void requestRepaint() override {}
  void showDrawingMenu() override { ++menus; }
  std::optional<std::string> askNoteText() override { return note; }
  // The note has a space and a percent sign. The stored() check after each placement shows that
  // the file keeps it as written.
  std::string note = "支撑 100%";
  int menus = 0;
};

class KLineDrawingsTest : public ::testing::Test {
 protected:
  // This is the same client size as KLineViewTest's, where 800 pixels of bar slots show 80 daily
  // bars.
  static constexpr Rect kClient{0, 0, 1163, 519};

  // Destroying the ChartSettings singleton stops the period and pane choices of an earlier test
  // from carrying into this one. Clearing the directory removes any drawing file left behind.
  void SetUp() override {
    ChartSettings::destroy();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The view is dropped before its directory and the settings it reads are removed.
  void TearDown() override {
    view.reset();
    fs::remove_all(dir);
    ChartSettings::destroy();
  }
  // No formula engine is given. The pane configuration lives in the test directory, and
  // drawingFile maps every stock to the same `file`.
  KLineView& make() {
    KLineServices services;
    services.data = &data;
    services.paneConfigPath = (dir / "techwin.conf").string();
    services.drawingFile = [this](StockId) { return file.string(); };
    view = std::make_unique<KLineView>(services, &host);
    view->resize(kClient);
    return *view;
  }
  const KLineModel& model() const { return view->model(); }
  KLineController& input() { return view->input(); }

  // The pixel of a bar's candle centre at a traded price, as the chart shows it now.
  Point at(int bar, double price) const {
    // The y pixel scales the traded price by the axes' factor for that bar. With backward
    // adjustment, a traded 10.3 at bar 150 lands on the pixel of 20.6, as the chart shows it.
    const ChartAxes axes = model().axes();
    return {axes.x(bar), axes.scale.y(price * axes.factor(bar))};
  }
  void press(Point p) { input().leftButtonDown({p, {}}); }
  void release(Point p) { input().leftButtonUp({p, {}}); }
  // Only one move happens between press and release, so the tests need no intermediate points.
  void drag(Point from, Point to) {
    press(from);
    input().mouseMove({to, {}});
    release(to);
  }
  // The toolbar command is sent only while the toolbar is hidden. The tool's button is then
  // clicked 3 pixels inside its top-left corner, within the main drawing area.
  void pickTool(DrawingTool tool) {
    if (!model().drawingEdit.toolbarShown) input().command(cmd::kDrawingToolbar);
    const Rect button = toolButtonRect(model().layout().mainDrawing, tool);
    press({button.left + 3, button.top + 3});
    release({button.left + 3, button.top + 3});
  }
  // The shape is built from the i-th drawing under the current axes, so it reflects any zoom,
  // scroll or period change. A bad index throws through at().
  std::optional<DrawingShape> shapeOf(std::size_t i) const {
    return drawingShape(model().drawings.items().at(i), model().axes());
  }
  // The file is read back directly, so comparing it with the model shows that each change was
  // already written.
  std::vector<ChartDrawing> stored() const { return readDrawingFile(file.string()).drawings; }
  // Lines painted in the drawings' test colour.
  int magentaLines() const {
    // This paints the whole view, then counts only the line calls whose pen is kMagenta.
    RecordingCanvas canvas;
    view->paint(canvas);
    int n = 0;
    for (const CanvasCall& c : canvas.callsOf(CanvasCall::Kind::Line)) n += c.pen.color == kMagenta;
    return n;
  }

  // The directory name comes from the test's name, so tests never share a drawing file.
  fs::path dir = fs::temp_directory_path() /
                 ("ostrel-drawings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // The file sits in a "drawings" subdirectory that SetUp does not create.
  fs::path file = dir / "drawings" / "600000.drw";
  PeriodData data;
  NoteHost host;
  std::unique_ptr<KLineView> view;
};

TEST_F(KLineDrawingsTest, EachToolPlacesItsAnchorsOnTheBarsUnderThePointerAndIsWrittenWhole) {
  make();
  // Prices half a unit inside the scale bounds keep every click within the drawing area.
  const double lo = model().scale().lower + 0.5, hi = model().scale().upper - 0.5;
  struct Case {
    DrawingTool tool;
    std::vector<std::pair<int, double>> clicks;  // (bar, shown price): drag from the first to the second, click the third
  };
  // The Horizontal, arrow and Text tools take one click, and Channel takes three. Every other tool
  // is placed with one drag between two points.
  const Case cases[] = {
      {DrawingTool::Segment, {{150, lo}, {170, hi}}},   {DrawingTool::Ray, {{150, lo}, {160, hi}}},
      {DrawingTool::Line, {{140, hi}, {170, lo}}},      {DrawingTool::Horizontal, {{160, hi}}},
      {DrawingTool::Channel, {{140, lo}, {170, hi}, {150, lo + 0.2}}},
      {DrawingTool::Fibonacci, {{130, lo}, {190, hi}}}, {DrawingTool::GoldenTime, {{130, lo}, {140, lo}}},
      {DrawingTool::Rectangle, {{150, hi}, {180, lo}}}, {DrawingTool::ArrowUp, {{155, lo}}},
      {DrawingTool::ArrowDown, {{156, hi}}},            {DrawingTool::Text, {{157, hi}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(toolKey(c.tool)));
    pickTool(c.tool);
    std::vector<Point> points;
    for (auto [bar, price] : c.clicks) points.push_back(at(bar, price));
    // A one-point tool is placed by a click. Otherwise the first two points are dragged, and a
    // third point is reached with a move and a click.
    if (points.size() == 1) {
      press(points[0]);
      release(points[0]);
    } else {
      drag(points[0], points[1]);
      if (points.size() == 3) {
        input().mouseMove({points[2], {}});
        press(points[2]);
        release(points[2]);
      }
    }
    EXPECT_FALSE(model().drawingEdit.tool) << "a tool places one drawing";
    const ChartDrawing& d = model().drawings.items().back();
    EXPECT_EQ(d.tool, c.tool);
    ASSERT_EQ(d.anchors.size(), c.clicks.size());
    for (std::size_t k = 0; k < c.clicks.size(); ++k) {
      // Anchors hold the bar's time and the traded price. No adjustment is active here, so the
      // price must be within 0.05 of the shown price clicked.
      EXPECT_EQ(d.anchors[k].time, dayBar(c.clicks[k].first).time);
      EXPECT_NEAR(d.anchors[k].price, c.clicks[k].second, 0.05);
    }
    EXPECT_EQ(d.text, c.tool == DrawingTool::Text ? host.note : "");
    auto shape = shapeOf(model().drawings.items().size() - 1);
    ASSERT_TRUE(shape);
    EXPECT_FALSE(shape->lines.empty() && shape->fill.empty() && shape->labels.empty());
    // Each placement must already be written to the file in full.
    EXPECT_EQ(stored(), model().drawings.items());
  }
  // A click without a drag leaves the second anchor to a second click.
  pickTool(DrawingTool::Segment);
  // After a click with no drag, placing stays at 0 or above while the second anchor is missing.
  // The move and click at bar 125 supply that anchor, and placing then drops below 0.
  press(at(120, lo));
  release(at(120, lo));
  EXPECT_GE(model().drawingEdit.placing, 0);
  input().mouseMove({at(125, hi), {}});
  press(at(125, hi));
  release(at(125, hi));
  EXPECT_LT(model().drawingEdit.placing, 0);
  EXPECT_EQ(model().drawings.items().back().anchors[1].time, dayBar(125).time);
  // Escape drops a drawing being placed.
  const std::size_t count = model().drawings.items().size();
  // A Rectangle is started with a single click and then dropped with Escape. The drawing count
  // must come back to what it was before.
  pickTool(DrawingTool::Rectangle);
  press(at(120, lo));
  release(at(120, lo));
  input().keyDown(ChartKey::Escape, {});
  EXPECT_EQ(model().drawings.items().size(), count);
}

TEST_F(KLineDrawingsTest, AnchorsStayOnTheirBarsThroughZoomScrollingAndResizing) {
  make();
  // The segment is installed directly rather than drawn, so its anchors are exactly bars 150 and
  // 170.
  input().showDrawings({dailyDrawing(DrawingTool::Segment, {{dayBar(150).time, 10.4}, {dayBar(170).time, 11.0}})});
  auto expectOnBars = [&](const char* step) {
    SCOPED_TRACE(step);
    auto shape = shapeOf(0);
    ASSERT_TRUE(shape);
    // The expected handles are recomputed at each step from the current first bar, pitch and
    // scale. They therefore track the zoom, scroll or resize just made.
    const int pitch = model().barPitch, left = model().layout().mainDrawing.left, first = model().range.first;
    EXPECT_EQ(shape->handles[0], (Point{barSlot(left, 150 - first, pitch).centre(), model().scale().y(10.4)}));
    EXPECT_EQ(shape->handles[1], (Point{barSlot(left, 170 - first, pitch).centre(), model().scale().y(11.0)}));
  };
  expectOnBars("as laid out");
  // Up twice zooms in, then Down three times zooms out past the starting pitch.
  input().keyDown(ChartKey::Up, {});
  input().keyDown(ChartKey::Up, {});
  expectOnBars("zoomed in");
  input().keyDown(ChartKey::Down, {});
  input().keyDown(ChartKey::Down, {});
  input().keyDown(ChartKey::Down, {});
  expectOnBars("zoomed out");
  // The plain Left sets a cursor. Each modified Left then jumps the cursor back about a page,
  // which the assertion confirms by moving the window off the newest bar.
  input().keyDown(ChartKey::Left, {});
  for (int k = 0; k < 3; ++k) input().keyDown(ChartKey::Left, {false, true});
  ASSERT_LT(model().range.last, kDays - 1);
  expectOnBars("scrolled back");
  view->resize({0, 0, 900, 400});
  expectOnBars("resized");
}

TEST_F(KLineDrawingsTest, DailyDrawingsKeepOffMinutePeriodsAndShowOnTheWeekOfTheirDay) {
  make();
  // Anchors on days 152 and 171 fall in weeks 30 and 34, because the weeks are built five days at
  // a time.
  ChartDrawing segment = dailyDrawing(DrawingTool::Segment, {{dayBar(152).time, 10.4}, {dayBar(171).time, 11.0}});
  segment.color = kMagenta;
  input().showDrawings({segment});
  const auto dayShape = shapeOf(0);
  ASSERT_TRUE(dayShape);
  EXPECT_GT(magentaLines(), 0);

  // The minute period hides the daily drawing. Coming back to Day, the list and handle pixels must
  // be unchanged, so period switches never rewrite the anchors.
  input().setPeriod(KPeriod::Min5);
  EXPECT_EQ(magentaLines(), 0);
  input().setPeriod(KPeriod::Week);
  EXPECT_GT(magentaLines(), 0);
  const ChartAxes weeks = model().axes();
  EXPECT_EQ(anchorBar(weeks, segment.anchors[0]), 152 / 5);
  EXPECT_EQ(anchorBar(weeks, segment.anchors[1]), 171 / 5);
  input().setPeriod(KPeriod::Day);
  EXPECT_EQ(model().drawings.items(), std::vector<ChartDrawing>{segment});
  EXPECT_EQ(shapeOf(0)->handles, dayShape->handles);
}

TEST_F(KLineDrawingsTest, TradedAnchorsShowOnTheAdjustedScaleAndStayTradedWhenMoved) {
  make();
  // A horizontal level at a traded 10.3 on bar 150. Bar 150 is past kExRightsBar, so backward
  // adjustment doubles how it is shown.
  ChartDrawing level = dailyDrawing(DrawingTool::Horizontal, {{dayBar(150).time, 10.3}});
  input().showDrawings({level});
  EXPECT_EQ(shapeOf(0)->handles[0].y, model().scale().y(10.3));
  EXPECT_EQ(shapeOf(0)->labels[0].text, "10.30");

  input().setAdjustMode(AdjustMode::Backward);
  auto shape = shapeOf(0);
  EXPECT_EQ(shape->handles[0].y, model().scale().y(20.6));
  EXPECT_EQ(shape->labels[0].text, "20.60");
  // Select the line away from its handle, then drag the handle to a shown 22.
  const Point onLine{shape->handles[0].x - 40, shape->handles[0].y};
  press(onLine);
  release(onLine);
  EXPECT_EQ(model().drawingEdit.selected, 0);
  // The handle is dragged to a shown 22. At bar 150's factor of 2, this must store a traded 11.
  drag(shape->handles[0], {shape->handles[0].x, model().scale().y(22.0)});
  // The tolerance is the price covered by one pixel: the scale's price span divided by its pixel
  // height.
  const double tolerance = (model().scale().upper - model().scale().lower) / (model().scale().bottom - model().scale().top);
  EXPECT_NEAR(model().drawings.items()[0].anchors[0].price, 11.0, tolerance);
  EXPECT_EQ(stored(), model().drawings.items());

  // Without adjustment, the handle is drawn at the stored traded price.
  input().setAdjustMode(AdjustMode::None);
  EXPECT_EQ(shapeOf(0)->handles[0].y, model().scale().y(model().drawings.items()[0].anchors[0].price));
}

TEST_F(KLineDrawingsTest, FileRoundTripKeepsEveryToolLookAndNote) {
  std::vector<ChartDrawing> all;
  for (int k = 0; k < kDrawingToolCount; ++k) {
    ChartDrawing d;
    d.tool = static_cast<DrawingTool>(k);
    // Families alternate by index, and each tool gets as many anchors as anchorCount says. The
    // time offset of k keeps the drawings' anchor times distinct.
    d.family = k % 2 ? DrawingFamily::Minute : DrawingFamily::Daily;
    // 10.0 / 3 has no short decimal form. The equality check after loading therefore tests how the
    // price is written and read back.
    for (int a = 0; a < anchorCount(d.tool); ++a) d.anchors.push_back({kFirstDay + a * 86400 + k, 10.0 / 3 + a});
    d.color = kDrawingColours[k % std::size(kDrawingColours)].color;
    d.style = k % 3 ? LineStyle::Solid : LineStyle::Dotted;
    d.width = 1 + k % 2;
    // The note has a newline, spaces and a percent sign, and must survive the file unchanged.
    if (d.tool == DrawingTool::Text) d.text = "压力 50% - 看\n 这里";
    all.push_back(d);
  }
  ASSERT_TRUE(saveDrawingFile(file.string(), all));
  const DrawingLoad load = loadDrawingFile(file.string());
  EXPECT_EQ(load.problem, "");
  EXPECT_EQ(load.drawings, all);
  // No drawings left: no file.
  ASSERT_TRUE(saveDrawingFile(file.string(), {}));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(loadDrawingFile(file.string()).problem, "");
}

TEST_F(KLineDrawingsTest, DamagedFileIsSetAsideAndReportedAndTheChartStartsEmpty) {
  // This valid line is the base for the damaged texts that follow, which alter it one field at a
  // time. parseDrawings must accept the base.
  const std::string good = "ostrel-drawings 1\nday segment ffff00 solid 1 2 1262304000 10 1262390400 11 -\n";
  ASSERT_TRUE(parseDrawings(good));
  const char* damaged[] = {
      "",
      "\x89PNG\r\n",
      "ostrel-drawings 2\n",                                                        // a version this client does not know
      "ostrel-drawings 1\nday segment ffff00 solid 1 1 1262304000 10 -\n",          // one anchor of two
      "ostrel-drawings 1\nday segment ffff00 solid 1 2 1262304000 10 1262390400\n",  // cut short
      "ostrel-drawings 1\nday spiral ffff00 solid 1 1 1262304000 10 -\n",
      "ostrel-drawings 1\nday segment ffgg00 solid 1 2 1262304000 10 1262390400 11 -\n",
      "ostrel-drawings 1\nweek segment ffff00 solid 1 2 1262304000 10 1262390400 11 -\n",
      "ostrel-drawings 1\nday segment ffff00 solid 1 2 1262304000 nan 1262390400 11 -\n",
      "ostrel-drawings 1\nday text ffff00 solid 1 1 1262304000 10 %E\n",
  };
  // For each damaged text, the load must return no drawings and report "damaged". It must also
  // move the file aside, byte for byte, to the same name plus ".damaged".
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    // The directory is recreated on every pass. The drawings subdirectory does not exist before
    // the first write.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    const DrawingLoad load = loadDrawingFile(file.string());
    EXPECT_TRUE(load.drawings.empty());
    EXPECT_NE(load.problem.find("damaged"), std::string::npos) << load.problem;
    EXPECT_FALSE(fs::exists(file));
    std::ifstream aside(file.string() + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
  }
  // The chart reports it, starts with none, and writes a good file at the next change.
  std::ofstream(file, std::ios::binary) << damaged[3];
  make();
  EXPECT_NE(model().drawingProblem.find("set aside"), std::string::npos) << model().drawingProblem;
  EXPECT_TRUE(model().drawings.empty());
  pickTool(DrawingTool::Horizontal);
  press(at(150, 10.5));
  release(at(150, 10.5));
  EXPECT_EQ(stored().size(), 1u);
}

}  // namespace
}  // namespace ostrel
