/*
 * These tests drive a KLineView through its input controller and check its model and recorded
 * paint calls. FakeData serves one bar series for every period and adjustment, and records each
 * data request and refresh. Host records repaints, tips, menus and opened links.
 * CountingSideSource counts side-panel reads, so tests can show that painting reads no data. The
 * ChartSettings singleton is destroyed before and after each test, so period and pane choices
 * never leak between tests. make() builds a fresh view and lays it out for a 1163 × 519 client.
 */
#include "views/kline/KLineView.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "market/MarketTime.h"
#include "views/common/ChartPalette.h"
#include "views/common/ChartSettings.h"
#include "gfx/RecordingCanvas.h"

namespace ostrel {
namespace {

using Kind = CanvasCall::Kind;

// The side column's source: one day of a stock, counting the reads.
class CountingSideSource : public SidePanelSource {
 public:
  CountingSideSource() {
    // Thirty one-minute ticks and minute records start at the market open. Prices cycle 10.00 to
    // 10.20 in steps of 0.05, against a previous close of 10.0.
    const auto open = static_cast<std::int32_t>(marketMidnight(2010, 1, 4) + 9 * 3600 + 30 * 60);
    QuoteSnapshot& q = data.quote.snapshot;
    q.previousClose = 10.0f;
    q.last = 10.2f;
    q.volume = 900;
    data.quote.hasSnapshot = true;
    for (int i = 0; i < 30; ++i) {
      const float price = 10.0f + static_cast<float>(i % 5) * 0.05f;
      data.ticks.push_back({open + i * 60, price, 30.0f * (i + 1), 300.0f * (i + 1), price - 0.01f, 10, price + 0.01f, 10});
      MinuteRecord m{};
      m.time = open + i * 60;
      m.price = price;
      m.volumeOfMinute = 30;
      data.minutes.push_back(m);
    }
    data.tickPreviousClose = 10.0f;
    data.sectors = {{0x1000001, " 行业-银行", "12"}};
    data.diagnosisText = "趋势向上";
  }
  // Each read is counted and its stock and period recorded. The copy carries the requested stock's
  // id, so its panels belong to the chart's current stock.
  SideData read(StockId stock, KPeriod period) override {
    ++reads;
    lastStock = stock;
    lastPeriod = period;
    SideData copy = data;
    copy.quote.info.id = stock;
    return copy;
  }
  SideData data;
  int reads = 0;
  StockId lastStock = 0;
  KPeriod lastPeriod = KPeriod::Day;
};

// The same series is returned whatever the period or adjustment. Requests and refreshes are kept
// for the tests to inspect. Previous and next stock count a move and report success, while back
// reports failure.
class FakeData : public KLineDataProvider {
 public:
  StockId currentId() override { return id; }
  std::string stockName() override { return "平安银行"; }
  float circulatingShares() override { return 0; }
  std::vector<KBar> bars(KPeriod, AdjustMode) override { return series; }
  std::vector<ExRightsRecord> exRights() override { return events; }
  void requestData(std::uint32_t flags, bool earlier) override { requests.push_back({flags, earlier}); }
  void refresh(SeriesKind kind) override { refreshed.push_back(kind); }
  // The comma operator counts the move first, then returns true.
  bool previousStock() override { return ++moves, true; }
  bool nextStock() override { return ++moves, true; }
  bool backStock() override { return false; }
  // The source is null unless a test sets it, so by default the view has no side source.
  SidePanelSource* sidePanelSource() override { return side; }

  StockId id = makeStockId(Market::SZ, 0x000001);
  SidePanelSource* side = nullptr;
  std::vector<KBar> series;
  std::vector<ExRightsRecord> events;
  std::vector<std::pair<std::uint32_t, bool>> requests;
  std::vector<SeriesKind> refreshed;
  int moves = 0;
};

// Bars are one day apart. The open cycles 10.0 to 10.6 in steps of 0.1 (i % 7), with high +0.5,
// low −0.5 and close +0.1.
std::vector<KBar> dailyBars(int n) {
  std::vector<KBar> bars;
  for (int i = 0; i < n; ++i) {
    float open = 10.0f + static_cast<float>(i % 7) * 0.1f;
    bars.push_back({1262275200 + i * 86400, open, open + 0.5f, open - 0.5f, open + 0.1f, 1000, 500});
  }
  return bars;
}

class Host : public KLineHost {
 public:
  void requestRepaint() override { ++repaints; }
  void showTip(const std::string& text) override { tip = text; }
  void showContextMenu(const ChartMenuChecks& c) override { menu = c; }
  void openUrl(const std::string& url) override { opened = url; }
  int repaints = 0;
  std::string tip, opened;
  ChartMenuChecks menu;
};

class KLineViewTest : public ::testing::Test {
 protected:
  // 800 pixels of bar slots: 80 bars at the default pitch; five panes would be 62 high.
  static constexpr Rect kClient{0, 0, 1163, 519};

  void SetUp() override {
    ChartSettings::destroy();
    std::filesystem::create_directories(dir);
    data.series = dailyBars(500);
  }
  void TearDown() override {
    view.reset();
    std::filesystem::remove_all(dir);
    ChartSettings::destroy();
  }
  KLineView& make() {
    KLineServices services;
    services.data = &data;
    services.engine = &engine;
    services.paneConfigPath = (dir / "techwin.conf").string();
    services.contentBase = "http://127.0.0.1:8080";
    view = std::make_unique<KLineView>(services, &host);
    view->resize(kClient);
    return *view;
  }
  RecordingCanvas paint() {
    RecordingCanvas canvas;
    view->paint(canvas);
    return canvas;
  }
  void click(Point p, KeyModifiers m = {}) {
    view->input().leftButtonDown({p, m});
    view->input().leftButtonUp({p, m});
  }
  // The middle of a pane button: 0 close, 1 add, 2 tip.
  Point button(int pane, int kind) const {
    Rect r = view->model().layout().panes.at(pane);
    const int offsets[] = {22, 40, 106};
    return {r.right - offsets[kind] + 4, r.top + 6};
  }
  // Bars occupy pitch-wide slots from the drawing area's left edge. Two pixels into slot (index −
  // first), 40 pixels down, is a point on that bar.
  Point barPoint(int index) const {
    const Rect& area = view->model().layout().mainDrawing;
    return {area.left + (index - view->model().range.first) * view->model().barPitch + 2, area.top + 40};
  }

  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("ostrel-kline-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  FakeData data;
  Host host;
  FormulaEngine engine;
  std::unique_ptr<KLineView> view;
};

TEST_F(KLineViewTest, StartsWithVolAndMacdUnderMaAndAsksForDailyData) {
  make();
  // The default main formula is MA, and the panes start as VOL and MACD. 500 bars fitting 80 slots
  // show 420..499 with no cursor.
  EXPECT_EQ(view->model().paneNames(), (std::vector<std::u16string>{u"VOL", u"MACD"}));
  EXPECT_EQ(view->model().mainFormulaName(), u"MA");
  EXPECT_EQ(ChartSettings::instance()->paneCount(), 2);
  ASSERT_FALSE(data.requests.empty());
  EXPECT_EQ(data.requests.front(), (std::pair<std::uint32_t, bool>{57, false}));
  EXPECT_EQ(view->model().range, (VisibleRange{420, 499, -1}));
  // The pane set survives the view in techwin.conf.
  view->input().setPaneCount(3);
  view.reset();
  make();
  EXPECT_EQ(view->model().paneNames(), (std::vector<std::u16string>{u"VOL", u"MACD", u"KDJ"}));
}

TEST_F(KLineViewTest, FiveBarsInAWindowForEighty) {
  data.series = dailyBars(5);
  make();
  EXPECT_EQ(view->model().range, (VisibleRange{0, 4, -1}));
}

TEST_F(KLineViewTest, Keys) {
  make();
  // The first Left starts the cross-hair at the last visible bar less one. Home moves the cursor
  // to the first visible bar, 420. Another Left then scrolls the window one bar to 419..498.
  view->input().keyDown(ChartKey::Left, {});
  EXPECT_TRUE(view->model().crossHairOn);
  EXPECT_EQ(view->model().range.cursor, 498);  // from the last visible bar, one left
  view->input().keyDown(ChartKey::Left, {false, true});
  EXPECT_EQ(view->model().range.cursor, 498 - 75);  // back by the visible bars less five
  view->input().keyDown(ChartKey::Home, {});
  EXPECT_EQ(view->model().range.cursor, 420);
  view->input().keyDown(ChartKey::Left, {});
  EXPECT_EQ(view->model().range, (VisibleRange{419, 498, 419}));  // the window follows the cursor
  // A Left with the first modifier selects 418 and 419. End with the second modifier jumps to the
  // oldest 80 bars, puts the cursor on bar 0 and clears the selection.
  view->input().keyDown(ChartKey::Left, {true, false});
  EXPECT_EQ(view->model().selection, (std::vector<int>{418, 419}));
  view->input().keyDown(ChartKey::End, {false, true});
  paint();
  EXPECT_EQ(view->model().range, (VisibleRange{0, 79, 0}));
  EXPECT_TRUE(view->model().selection.empty());
  view->input().keyDown(ChartKey::Home, {false, true});
  paint();
  EXPECT_EQ(view->model().range, (VisibleRange{420, 499, -1}));
  // Zoom steps along the ladder; F8 walks the periods round.
  view->input().keyDown(ChartKey::Up, {});
  EXPECT_EQ(view->model().barPitch, 13);
  view->input().keyDown(ChartKey::Down, {});
  view->input().keyDown(ChartKey::Down, {});
  EXPECT_EQ(view->model().barPitch, 9);
  // F8 from Year wraps round to the first period, Min5. The change is stored in the shared
  // settings and a new request is sent.
  view->input().setPeriod(KPeriod::Year);
  view->input().keyDown(ChartKey::F8, {});
  EXPECT_EQ(view->model().period, KPeriod::Min5);
  EXPECT_EQ(ChartSettings::instance()->period(), KPeriod::Min5);  // the other charts' choice too
  EXPECT_EQ(data.requests.back(), (std::pair<std::uint32_t, bool>{26, false}));
  // PageDown and one wheel notch each move to another stock, so two moves are counted.
  view->input().keyDown(ChartKey::PageDown, {});
  view->input().mouseWheel(120);
  EXPECT_EQ(data.moves, 2);
}

TEST_F(KLineViewTest, NearTheOldestBarsEarlierBarsAreRequested) {
  make();
  data.requests.clear();
  // Jumping to the oldest bars sends exactly one request, with earlier set, for bars before those
  // already held.
  view->input().keyDown(ChartKey::End, {false, true});
  ASSERT_EQ(data.requests.size(), 1u);
  EXPECT_EQ(data.requests[0], (std::pair<std::uint32_t, bool>{1, true}));
}

TEST_F(KLineViewTest, PaneButtons) {
  make();
  // Add inserts the next unused default, KDJ, straight after the clicked pane. At five panes, Add
  // changes nothing.
  click(button(0, 1));  // add after VOL
  EXPECT_EQ(view->model().paneNames(), (std::vector<std::u16string>{u"VOL", u"KDJ", u"MACD"}));
  view->input().setPaneCount(5);
  click(button(4, 1));
  EXPECT_EQ(view->model().paneNames().size(), 5u);  // five is the most
  // Closing pane 1 removes KDJ from VOL, KDJ, MACD, DMI, DMA and leaves four panes.
  click(button(1, 0));
  EXPECT_EQ(view->model().paneNames(), (std::vector<std::u16string>{u"VOL", u"MACD", u"DMI", u"DMA"}));
  click(button(0, 2));
  EXPECT_EQ(host.opened, "http://127.0.0.1:8080/ostrel/live/tech_tip.php?id=0");
  // Closing the last pane leaves none, and the shared pane count drops to 0.
  view->input().setPaneCount(1);
  click(button(0, 0));
  EXPECT_TRUE(view->model().paneNames().empty());
  EXPECT_EQ(ChartSettings::instance()->paneCount(), 0);
}

TEST_F(KLineViewTest, MouseSelectsPanesTogglesCrossHairAndSinglePane) {
  make();
  // A click in a pane selects it without a cross-hair. A double click there turns on the
  // cross-hair and the info box, and shows that pane alone.
  Point inPane{300, view->model().layout().panes[1].top + 30};
  click(inPane);
  EXPECT_EQ(view->model().selectedPane, 1);
  EXPECT_FALSE(view->model().crossHairOn);
  view->input().leftDoubleClick({inPane, {}});
  EXPECT_TRUE(view->model().crossHairOn);
  EXPECT_EQ(view->model().singlePane, 1);
  EXPECT_TRUE(view->model().infoBoxShown());
  // Moving the pointer moves the cursor to the bar under it, and the cross-hair is painted with
  // XOR lines.
  view->input().mouseMove({barPoint(450), {}});
  EXPECT_EQ(view->model().range.cursor, 450);
  RecordingCanvas canvas = paint();
  bool xorLines = false;
  for (const auto& c : canvas.callsOf(Kind::Line)) xorLines |= c.op == DrawOp::Xor;
  EXPECT_TRUE(xorLines);
  // A click in the main chart clears the pane selection. A double click there turns the cross-hair
  // off and drops the cursor.
  click(barPoint(440));
  EXPECT_EQ(view->model().selectedPane, -1);
  view->input().leftDoubleClick({barPoint(440), {}});
  EXPECT_FALSE(view->model().crossHairOn);
  EXPECT_EQ(view->model().range.cursor, -1);
  view->input().rightButtonUp({barPoint(440), {}});
  EXPECT_EQ(host.menu.periodCommand, 4105);
  EXPECT_EQ(host.menu.paneCountCommand, 4151);
  EXPECT_EQ(host.menu.adjustCommand, 4013);
}

TEST_F(KLineViewTest, ZoomRectangleShowsTheDraggedBars) {
  make();
  // The double click turns the cross-hair on before the drag. Dragging right from bar 430 to 469
  // then zooms, so that those bars fill the window with a pitch above 10 and fewer than 80 bars.
  view->input().leftDoubleClick({barPoint(430), {}});
  view->input().leftButtonDown({barPoint(430), {}});
  view->input().mouseMove({barPoint(469), {}});
  view->input().leftButtonUp({barPoint(469), {}});
  paint();
  VisibleRange r = view->model().range;
  EXPECT_GT(view->model().barPitch, 10);
  EXPECT_LE(r.first, 430);
  EXPECT_GE(r.last, 469);
  EXPECT_LT(r.last - r.first, 79);
  // Dragging to the left zooms out three steps.
  int pitch = view->model().barPitch;
  view->input().leftButtonDown({barPoint(r.last - 1), {}});
  view->input().leftButtonUp({barPoint(r.first + 1), {}});
  EXPECT_LT(view->model().barPitch, pitch);
}

TEST_F(KLineViewTest, SplitterDragMovesThePaneTop) {
  make();
  int edge = view->model().layout().panes[1].top;
  // Pressing 2 pixels under pane 1's top grabs the splitter. Releasing 20 pixels higher moves the
  // shared edge: pane 0's bottom and pane 1's top both land on edge − 20.
  view->input().leftButtonDown({{300, edge + 2}, {}});
  view->input().leftButtonUp({{300, edge - 20}, {}});
  EXPECT_EQ(view->model().layout().panes[0].bottom, edge - 20);
  EXPECT_EQ(view->model().layout().panes[1].top, edge - 20);
}

TEST_F(KLineViewTest, CandleColoursAndExtremeLabels) {
  // Bar 0 opens and closes at 10.0, so its body is a level one, 1 pixel high, at the area's left
  // edge. Bar 1 opens at 10.1 and closes at 10.0, so its body is a falling fill one pitch (10
  // pixels) to the right.
  data.series = {{1262275200, 10.0f, 10.5f, 9.5f, 10.0f, 1, 1}, {1262361600, 10.1f, 10.3f, 9.9f, 10.0f, 1, 1}};
  make();
  RecordingCanvas canvas = paint();
  const ChartPalette& palette = chartPalette();
  const Rect& area = view->model().layout().mainDrawing;
  bool levelBody = false, fallBody = false;
  for (const auto& c : canvas.callsOf(Kind::FrameRect))
    levelBody |= c.rect.left == area.left && c.color == palette.level && c.rect.height() == 1;
  for (const auto& c : canvas.callsOf(Kind::FillRect))
    fallBody |= c.rect.left == area.left + 10 && c.color == palette.fall;
  EXPECT_TRUE(levelBody) << canvas.describe();
  EXPECT_TRUE(fallBody);
  // Bar 0 holds the lowest low; its index is not above 10, so its label is on the right.
  bool lowRight = false;
  for (const auto& c : canvas.callsOf(Kind::Text)) lowRight |= c.text == "←-9.50";
  EXPECT_TRUE(lowRight);
}

TEST_F(KLineViewTest, LowLabelGoesLeftNearTheNewestBars) {
  // The lowest low is put on bar 28 of 30, among the newest. Its label therefore points left.
  data.series = dailyBars(30);
  data.series[28].low = 1.0f;
  make();
  bool left = false;
  for (const auto& c : paint().callsOf(Kind::Text)) left |= c.text == "1.00-→";
  EXPECT_TRUE(left);
}

TEST_F(KLineViewTest, DataArrivalShiftsTheCursorOrResets) {
  make();
  // With the cursor on 498, adding one bar shifts first, last and cursor all by one, so the cursor
  // stays on the same bar. The provider is refreshed once for the day series.
  view->input().keyDown(ChartKey::Left, {});
  VisibleRange before = view->model().range;
  data.series.push_back(data.series.back());
  data.series.back().time += 86400;
  view->input().onDataArrived(data.id, SeriesKind::Day);
  EXPECT_EQ(view->model().range, (VisibleRange{before.first + 1, before.last + 1, before.cursor + 1}));
  EXPECT_EQ(data.refreshed, (std::vector<SeriesKind>{SeriesKind::Day}));
  // Data for another stock, or of another kind, causes no refresh.
  view->input().onDataArrived(data.id + 1, SeriesKind::Day);  // not the displayed stock
  view->input().onDataArrived(data.id, SeriesKind::QuoteTable);
  EXPECT_EQ(data.refreshed.size(), 1u);
  // Another count with no cursor: the newest bars.
  data.series.resize(100);
  view->input().onDataArrived(data.id, SeriesKind::Day);
  EXPECT_EQ(view->model().range, (VisibleRange{20, 99, -1}));
}

TEST_F(KLineViewTest, ExRightsMarkAndItsTooltip) {
  // The event's time is bar 450's, so one mark is laid out. Hovering inside its hit rectangle
  // shows the ex-rights tip, and moving 40 pixels above clears it.
  data.events = {{1262275200 + 450 * 86400, 1.0f, 0, 0, 0.5f}};
  make();
  ASSERT_EQ(view->model().marks().size(), 1u);
  Rect hit = view->model().marks()[0].hit;
  view->input().mouseMove({{hit.left + 2, hit.top + 2}, {}});
  EXPECT_EQ(host.tip, "权息资料变动\r\n除权,除息:2011/3/27\r\n每10派现金:5.000元\r\n每10股送股比例:10.000股\r\n");
  view->input().mouseMove({{hit.left + 2, hit.top - 40}, {}});
  EXPECT_EQ(host.tip, "");
}

TEST_F(KLineViewTest, EmptySeriesShowsTheWaitingText) {
  data.series.clear();
  make();
  bool waiting = false;
  for (const auto& c : paint().callsOf(Kind::Text)) waiting |= c.text == "行情数据获取中...";
  EXPECT_TRUE(waiting);
  // With no bars, the range stays at its default.
  EXPECT_EQ(view->model().range, (VisibleRange{}));
}

TEST_F(KLineViewTest, APaintCoversTheWholeClientAndChangesNothing) {
  make();
  view->input().keyDown(ChartKey::Left, {});
  const VisibleRange before = view->model().range;
  RecordingCanvas first = paint();
  ASSERT_FALSE(first.calls().empty());
  // The first paint call fills the whole client. Two paints describe the same calls, and the range
  // is untouched.
  EXPECT_EQ(first.calls().front().kind, Kind::FillRect);
  EXPECT_EQ(first.calls().front().rect, kClient);
  EXPECT_EQ(first.describe(), paint().describe());
  EXPECT_EQ(view->model().range, before);
}

// Every side panel is read at the update step, with the chart's stock and period, and
// painted from the snapshot alone: a paint reads no source, changes nothing and draws the
// same twice.
TEST_F(KLineViewTest, EverySidePanelPaintsFromItsSnapshotAlone) {
  CountingSideSource source;
  data.side = &source;
  make();
  EXPECT_EQ(source.lastStock, data.id);
  // The Left key sets a cursor so that the info box and the chips' end bar have a bar to show.
  view->input().keyDown(ChartKey::Left, {});  // a cursor: the info box and the chips' end bar
  for (SidePanelKind kind : {SidePanelKind::Sectors, SidePanelKind::Ticks, SidePanelKind::PriceTable, SidePanelKind::Finance,
                             SidePanelKind::BigOrders, SidePanelKind::Chips, SidePanelKind::CostLayers, SidePanelKind::Diagnosis}) {
    // Switching panels does the reading. The counts and values kept here are taken after it, so
    // the two paints must add no reads and change no model state.
    view->input().setSidePanel(kind);
    const int reads = source.reads;
    const std::vector<TickRow> rows = view->model().side().tickRows;
    const FormulaPicture main = view->model().mainPicture();
    const RecordingCanvas first = paint();
    const RecordingCanvas second = paint();
    EXPECT_EQ(source.reads, reads) << static_cast<int>(kind);
    EXPECT_EQ(first.describe(), second.describe()) << static_cast<int>(kind);
    EXPECT_EQ(view->model().side().tickRows, rows) << static_cast<int>(kind);
    EXPECT_EQ(view->model().mainPicture(), main) << static_cast<int>(kind);
    // The chip panels' distributions are worked out at the update, not at each paint.
    if (kind == SidePanelKind::Chips) {
      EXPECT_TRUE(view->model().side().chipDistribution);
    }
    if (kind == SidePanelKind::CostLayers) {
      EXPECT_TRUE(view->model().side().costLayers[4]);
    }
  }

  // A new stock or period is read once, for the model's stock and period.
  const int reads = source.reads;
  // Moving to a new stock reads once, with the new id. Switching to Week reads once more, with
  // that period.
  data.id = makeStockId(Market::SH, 0x600000);
  view->input().nextStock();
  EXPECT_EQ(source.reads, reads + 1);
  EXPECT_EQ(source.lastStock, data.id);
  view->input().setPeriod(KPeriod::Week);
  EXPECT_EQ(view->model().period, KPeriod::Week);
  EXPECT_EQ(source.lastPeriod, KPeriod::Week);
  EXPECT_EQ(source.reads, reads + 2);
}

// The labels turn to the quote panel's softer white with the first stock quote panel of the
// session, in every chart of it.
TEST_F(KLineViewTest, LabelsSoftenFromTheFirstStockQuotePanelOn) {
  // Grid price labels are right-aligned text whose right edge sits 2 pixels left of the main
  // chart. Only those calls are collected.
  auto gridLabelColours = [this] {
    std::vector<Color> colours;
    const int right = view->model().layout().mainChart.left - 2;
    for (const CanvasCall& call : paint().callsOf(Kind::Text))
      if (call.rect.right == right && call.align.horizontal == HAlign::Right) colours.push_back(call.color);
    return colours;
  };
  // Without a side source no quote panel is ever shown, so the labels keep the plain label colour.
  make();  // no side source: no quote panel
  std::vector<Color> colours = gridLabelColours();
  ASSERT_FALSE(colours.empty());
  for (Color c : colours) EXPECT_EQ(c, chartPalette().label);

  // With a side source, the new view opens the stock's quote panel. From then on the labels use
  // quoteLabel, even after switching to the Chips panel.
  CountingSideSource source;
  data.side = &source;
  view.reset();
  make();  // the stock's quote panel over the sectors
  colours = gridLabelColours();
  ASSERT_FALSE(colours.empty());
  for (Color c : colours) EXPECT_EQ(c, chartPalette().quoteLabel);
  view->input().setSidePanel(SidePanelKind::Chips);  // still soft: the session has shown one
  for (Color c : gridLabelColours()) EXPECT_EQ(c, chartPalette().quoteLabel);
}

TEST_F(KLineViewTest, EscLeavesCursorMode) {
  make();
  // The cursor and a one-bar selection turn on the info box. Escape must clear the cross-hair, the
  // box and the selection, and leave no XOR line in the next paint.
  view->input().keyDown(ChartKey::Left, {});
  view->input().keyDown(ChartKey::Left, {true, false});
  ASSERT_TRUE(view->model().infoBoxShown());
  view->input().keyDown(ChartKey::Escape, {});
  EXPECT_FALSE(view->model().crossHairOn);
  EXPECT_FALSE(view->model().infoBoxShown());
  EXPECT_TRUE(view->model().selection.empty());
  for (const auto& c : paint().callsOf(Kind::Line)) EXPECT_NE(c.op, DrawOp::Xor) << "a cross-hair line is left";
}

TEST_F(KLineViewTest, TimeLabelsOfEveryPeriodKind) {
  struct Case {
    KPeriod period;
    std::int32_t step;  // seconds between bars
    int count;          // bars, all within the 32-bit time range
    std::vector<std::string> someLabels;
  };
  const std::int32_t start = 1262275200;  // 2010-01-01 00:00 UTC, 08:00 in the market
  const Case cases[] = {
      {KPeriod::Min5, 6 * 3600, 400, {"02", "03"}},  // a new day of month
      {KPeriod::Day, 5 * 86400, 400, {"02", "03"}},  // a new month
      {KPeriod::Week, 14 * 86400, 150, {"11", "12"}},  // a new year
      {KPeriod::Year, 366 * 86400, 20, {"11", "13"}},  // "12" would overlap "11"
  };
  for (const Case& c : cases) {
    // The period is set in the shared settings before make(), so the new view starts in that
    // period.
    ChartSettings::instance()->setPeriod(c.period);
    data.series.clear();
    for (int i = 0; i < c.count; ++i) data.series.push_back({start + i * c.step, 10, 11, 9, 10.5f, 100, 100});
    view.reset();
    make();
    // Jumping to the oldest bars puts the first boundaries of each case, starting at `start`, on
    // screen.
    view->input().keyDown(ChartKey::End, {false, true});  // from the oldest bar on
    std::vector<std::string> labels;
    // Time labels are the text calls whose top is 2 pixels below the top of the time-axis row at
    // the client's bottom.
    const int labelTop = kClient.bottom - kTimeAxisRow + 2;
    for (const auto& call : paint().callsOf(Kind::Text))
      if (call.rect.top == labelTop) labels.push_back(call.text);
    for (const std::string& label : c.someLabels)
      EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end())
          << periodName(c.period) << " lacks " << label << " among " << labels.size() << " labels";
  }
}

}  // namespace
}  // namespace ostrel
