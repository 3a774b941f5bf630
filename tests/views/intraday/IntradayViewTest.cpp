/*
 * Tests the intraday chart view and the helpers it draws with: axis and area layout, limit prices,
 * the model the view builds, list and side-column paging, sub-charts, capital-flow panels and
 * command lookup. FakeDay supplies the day's data through IntradayServices, with a clock fixed by
 * the test. ViewFixture resizes the view and sets its stock, so the model is built before any test
 * body runs. Tests then drive `input()` with keys and `setView` calls. They check results either
 * on `model()` or on the text and shape calls that a paint records on a RecordingCanvas.
 */
#include "views/intraday/IntradayView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "market/MarketTime.h"
#include "platform/TextCodec.h"
#include "views/common/CapitalFlowCharts.h"
#include "views/common/ChartPalette.h"
#include "views/side/SidePanelTabs.h"
#include "gfx/RecordingCanvas.h"

namespace ostrel {
namespace {

using Kind = CanvasCall::Kind;

// White label colour passed to every `drawCapitalSubChart` call.
constexpr Color kLabel{255, 255, 255};

// Every test time is an offset in seconds from this market midnight.
const std::int64_t kDay = marketMidnight(2012, 5, 24);
// Epoch seconds for a time of day on kDay; for example, `at(9, 30)` is kDay + 34200.
std::int32_t at(int hour, int minute, int second = 0) {
  return static_cast<std::int32_t>(kDay + hour * 3600 + minute * 60 + second);
}

// The chart's data and its side column's, counting the calls.
class FakeDay : public IntradayDataProvider {
 public:
  // Counts each fetch and hands back `today` by value. The paint test compares the count before
  // and after painting to show that a paint fetches nothing.
  IntradayDay day(StockId) override {
    ++calls;
    return today;
  }
  // Records each requested series kind, and counts the request with the fetches.
  void refresh(StockId, SeriesKind kind) override {
    ++calls;
    refreshed.push_back(kind);
  }
  // Filled by ViewFixture before the view is resized or given its stock.
  IntradayDay today;
  std::vector<SeriesKind> refreshed;
  // Shared tally of `day()` and `refresh()` calls.
  int calls = 0;
};

// A minute record whose average equals its price. Its cumulative volume and amount stay zero from
// the value-initialisation unless a test sets them.
MinuteRecord minute(int slot, float price, float volume) {
  MinuteRecord m{};
  m.time = static_cast<std::int32_t>(slotTime(slot, kDay));
  m.price = price;
  m.average = price;
  m.volumeOfMinute = volume;
  return m;
}

// A quiet stock: previous close 10.00, high 10.02, low 9.99.
IntradayDay quietDay() {
  IntradayDay day;
  day.id = makeStockId(Market::SH, 0x600000);
  day.name = utf8ToGbk("浦发银行");
  day.hasQuote = true;
  day.quote.time = at(15, 0);
  day.quote.previousClose = 10.0f;
  day.quote.high = 10.02f;
  day.quote.low = 9.99f;
  day.quote.volume = 5000;
  // Slot 2 has price 0, an empty minute that the path test expects to be drawn at the previous
  // close.
  day.minutes = {minute(0, 10.01f, 100), minute(1, 10.02f, 200), minute(2, 0, 0), minute(3, 9.99f, 300)};
  return day;
}

// 8 price grid rows: a price area of 238 pixels.
constexpr Rect kCell{0, 0, 900, 378};

// Owns the fake data and the view. The clock lambda returns `now`, which defaults to 15:30, after
// the close, so lines run to the axis end unless a test passes an earlier time.
struct ViewFixture {
  FakeDay data;
  IntradayView view;
  explicit ViewFixture(IntradayDay day, std::int64_t now = at(15, 30), Rect cell = kCell)
      : view(IntradayServices{&data, [now] { return now; }}, nullptr) {
    // The day is stored before `resize` and `setStock`, so anything the view reads during them is
    // the test's day.
    data.today = std::move(day);
    view.resize(cell);
    view.input().setStock(data.today.id);
  }
  const IntradayModel& model() const { return view.model(); }
  // Paints once into a fresh canvas and returns the drawn strings in draw order.
  std::vector<std::string> texts() const {
    RecordingCanvas canvas;
    view.paint(canvas);
    std::vector<std::string> out;
    for (const CanvasCall& call : canvas.callsOf(Kind::Text)) out.push_back(call.text);
    return out;
  }
};

// Exact whole-string match, so "10.04" does not match "10.04%".
bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Within the session, a time maps to the last second of its minute slot. For example, 10:00:30 is
// minute 30, and 30*60+59 gives 1859. The cases also pin the behaviour before the open, across the
// midday break and past 15:00.
TEST(IntradayLayout, TimeOnTheAxis) {
  struct Case {
    std::int64_t time;
    int second;
  };
  const Case cases[] = {
      {at(9, 25), 0},          {at(9, 30, 0), 59},      {at(10, 0, 30), 1859},
      {at(11, 31, 0), 7319},   {at(11, 31, 1), 7260},   {at(12, 15), 7260},      {at(13, 0, 30), 7259},
      {at(13, 1, 0), 7319},    {at(15, 0, 0), 14459},   {at(15, 0, 1), 14460},
  };
  // Streaming the seconds after midnight names a failing case.
  for (const Case& c : cases) EXPECT_EQ(axisSecond(c.time), c.second) << c.time - kDay;
  // With a side column, the axis runs from 70 to 1000-280-56 = 664, which makes it 594 wide.
  // `axisX` scales in integers: 70 + 594*1859/14460 = 70 + 76.
  IntradayLayout layout = layoutIntraday({0, 0, 1000, 600}, true, kSubVolumeOnly);
  const int width = layout.axisRight - layout.axisLeft;
  EXPECT_EQ(layout.axisLeft, 70);
  EXPECT_EQ(layout.axisRight, 1000 - 280 - 56);
  EXPECT_EQ(axisX(layout, axisSecond(at(10, 0, 30))), 70 + width * 1859 / 14460);
}

// Plot height 400 runs from y 19 to 419. Alone, the price area takes 280 of it and volume the
// rest, after a 2-pixel gap.
TEST(IntradayLayout, AreasWithAndWithoutSubChartAndAuction) {
  const Rect cell{0, 0, 800, 438};  // plot height 400
  IntradayLayout plain = layoutIntraday(cell, false, kSubVolumeOnly);
  EXPECT_EQ(plain.price, (Rect{70, 19, 744, 19 + 280}));
  EXPECT_EQ(plain.volume, (Rect{70, 301, 744, 419}));
  EXPECT_TRUE(plain.side.isEmpty());
  EXPECT_TRUE(plain.sub.isEmpty());
  IntradayLayout sub = layoutIntraday(cell, true, kSubCapital);
  // The side column is 280 wide and starts at y 56. With it, the axis ends at 464, and price,
  // volume and sub-chart split the plot roughly in half, quarter and quarter.
  EXPECT_EQ(sub.side, (Rect{520, 56, 800, 438}));
  EXPECT_EQ(sub.price.bottom, 219);
  EXPECT_EQ(sub.volume, (Rect{70, 221, 464, 320}));
  EXPECT_EQ(sub.sub, (Rect{70, 321, 464, 419}));
  IntradayLayout auction = layoutIntraday(cell, false, kSubAuction);
  // The auction view gives up a ninth of the 674-pixel plot width (744-70) on the left, so the
  // axis starts at 144.
  EXPECT_EQ(auction.axisLeft, 70 + 674 / 9);
  EXPECT_TRUE(auction.sub.isEmpty());
}

// With a previous close of 10.00, the cases show that a '*' anywhere or a leading "ST" gives
// limits of ±5%, and every other name gets ±10%.
TEST(IntradayLayout, LimitPricesOfSpecialTreatment) {
  const struct {
    const char* name;
    float up, down;
  } cases[] = {
      {"*STAB", 10.5f, 9.5f}, {"A*BC", 10.5f, 9.5f}, {"STAB", 10.5f, 9.5f},
      {"ASTB", 11.0f, 9.0f},  {"浦发银行", 11.0f, 9.0f}, {"ST东方", 10.5f, 9.5f},
  };
  for (const auto& c : cases) {
    // Names go in GBK-encoded, as the view stores them.
    LimitPrices limits = limitPrices(utf8ToGbk(c.name), 10.0f);
    EXPECT_FLOAT_EQ(limits.up, c.up) << c.name;
    EXPECT_FLOAT_EQ(limits.down, c.down) << c.name;
  }
}

// The title shows the name with "(分时)" and both limits to two decimals. A day marked as an index
// shows no limit prices.
TEST(IntradayView, TitleShowsTheLimitPrices) {
  IntradayDay day = quietDay();
  day.name = "*STAB";
  ViewFixture f(day);
  auto texts = f.texts();
  EXPECT_TRUE(contains(texts, "*STAB(分时)"));
  EXPECT_TRUE(contains(texts, "涨停价:10.50"));
  EXPECT_TRUE(contains(texts, "跌停价:9.50"));
  day.index = true;
  ViewFixture index(day);
  EXPECT_FALSE(contains(index.texts(), "涨停价:10.50"));
}

// The quiet day moves at most 0.02 from the close, yet the range spans 9.96 to 10.04, 0.04 either
// side of 10.00. That gives 8 rows of 0.01, and a top percentage of 0.04/10 = 0.40%.
TEST(IntradayView, AQuietStockWidensToFourTicksEachSide) {
  ViewFixture f(quietDay());
  const PriceRange& r = f.model().range();
  ASSERT_EQ(r.rows, 8);
  EXPECT_NEAR(r.low, 9.96, 1e-6);
  EXPECT_NEAR(r.high, 10.04, 1e-6);
  auto texts = f.texts();
  EXPECT_TRUE(contains(texts, "10.04"));
  EXPECT_TRUE(contains(texts, "9.96"));
  EXPECT_TRUE(contains(texts, "0.40%"));
}

// `minuteX` holds one x per minute record. `yAt` returns -1 when a path has no point at that x.
TEST(IntradayView, PriceZeroAtThePreviousCloseAndTheFirstAverageIsThePrice) {
  ViewFixture f(quietDay());
  const IntradayModel& m = f.model();
  const auto& xs = m.paths().minuteX;
  ASSERT_EQ(xs.size(), 4u);
  auto yAt = [&](const std::vector<Point>& path, int x) {
    auto it = std::find_if(path.begin(), path.end(), [x](Point p) { return p.x == x; });
    return it == path.end() ? -1 : it->y;
  };
  EXPECT_EQ(yAt(m.paths().price, xs[2]), m.priceY(10.0));
  EXPECT_EQ(yAt(m.paths().price, xs[0]), m.priceY(10.01));
  EXPECT_EQ(yAt(m.paths().average, xs[0]), m.priceY(10.01));
  // The running mean of the minute prices, the zero price counted at the close.
  EXPECT_EQ(yAt(m.paths().average, xs[3]), m.priceY((10.01 + 10.02 + 10.0 + 9.99) / 4));
  // After the close the lines run flat to 15:00.
  EXPECT_EQ(m.paths().price.back(), (Point{m.layout().axisRight, m.priceY(9.99)}));
}

// At 10:00:30 the price line stops at axis second 1800, not at the 1859 that `axisSecond` gives
// that time.
TEST(IntradayView, LinesStopAtTheCurrentMinuteWhileTheDayRunsAndAtTheCloseAfterIt) {
  ViewFixture running(quietDay(), at(10, 0, 30));
  EXPECT_EQ(running.model().paths().price.back().x, axisX(running.model().layout(), 1800));
  // The same day looked at the next morning: the time of day no longer cuts it short.
  ViewFixture over(quietDay(), at(10, 0, 30) + 86400);
  // One day later, the line reaches `kIntradayDaySeconds`, the full axis.
  EXPECT_EQ(over.model().paths().price.back().x, axisX(over.model().layout(), kIntradayDaySeconds));
}

// Left with no cursor puts the cross-hair on the last minute record, index 3 of 4. Painting then
// records a draw-op change for the XOR cross-hair.
TEST(IntradayView, EscClearsTheCursorAndLeavesAListPage) {
  ViewFixture f(quietDay());
  f.view.input().keyDown(ChartKey::Left, {});
  EXPECT_TRUE(f.model().crossHairOn);
  EXPECT_EQ(f.model().cursorMinute, 3);
  RecordingCanvas canvas;
  f.view.paint(canvas);
  EXPECT_FALSE(canvas.callsOf(Kind::SetDrawOp).empty());  // the XOR cross-hair
  f.view.input().keyDown(ChartKey::Escape, {});
  EXPECT_EQ(f.model().mode, IntradayMode::Chart);
  EXPECT_FALSE(f.model().crossHairOn);
  // Escape in chart mode clears the cursor; in a list mode it returns to the chart.
  EXPECT_EQ(f.model().cursorMinute, -1);
  f.view.input().setView(IntradayMode::Ticks, 0, 0);
  f.view.input().keyDown(ChartKey::Escape, {});
  EXPECT_EQ(f.model().mode, IntradayMode::Chart);
}

// 100 ticks fill 80-row pages, so the last page starts at 20 and shows rows 20 to 99. PageDown
// from 20 would pass the end and wraps to 0, then goes on to 80. PageUp from 0 would fall below
// the first row, so it returns to 20.
TEST(IntradayView, ListPagesStartOnTheLastPageAndWrap) {
  IntradayDay day = quietDay();
  for (int i = 0; i < 100; ++i)
    day.ticks.push_back({at(9, 30, i), 10.0f + (i % 3) * 0.01f, 100.0f * (i + 1), 1000.0f * (i + 1), 10, 5, 10.01f, 5});
  ViewFixture f(day);
  f.view.input().setView(IntradayMode::Ticks, 0, 0);
  const int page = f.model().listGrid().pageSize();  // 4 columns of 20 rows
  ASSERT_EQ(page, 80);
  EXPECT_EQ(f.model().pageStart, 20);
  f.view.input().keyDown(ChartKey::PageDown, {});
  EXPECT_EQ(f.model().pageStart, 0);
  f.view.input().keyDown(ChartKey::PageDown, {});
  EXPECT_EQ(f.model().pageStart, 80);
  f.view.input().keyDown(ChartKey::PageUp, {});
  EXPECT_EQ(f.model().pageStart, 0);
  f.view.input().keyDown(ChartKey::PageUp, {});  // before the first row: the last page again
  EXPECT_EQ(f.model().pageStart, 20);
  auto texts = f.texts();
  EXPECT_TRUE(contains(texts, "每笔成交明细  PageUp:上翻 PageDown:下翻"));
  EXPECT_TRUE(contains(texts, "SH.600000"));
}

// Volume and amount are cumulative, so only the differences between ticks count. The second tick
// adds 700 lots and 250 thousand yuan, and the third adds only 10 of each.
TEST(IntradayView, BigOrderPageListsTheBigTrades) {
  IntradayDay day = quietDay();
  day.ticks = {{at(9, 30, 1), 10.0f, 10, 100, 9.99f, 5, 10.01f, 5},
               {at(9, 30, 5), 10.0f, 710, 350, 9.99f, 5, 10.01f, 5},    // 700 lots, 250 thousand: big, sell
               {at(9, 30, 9), 10.02f, 720, 360, 10.01f, 5, 10.03f, 5}}; // small
  ViewFixture f(day);
  f.view.input().setView(IntradayMode::BigOrders, 0, 0);
  // Exactly one trade passes the big-order test, and it is marked as a sell.
  ASSERT_EQ(f.model().bigTrades().size(), 1u);
  EXPECT_FALSE(f.model().bigTrades()[0].buy);
  auto texts = f.texts();
  EXPECT_TRUE(contains(texts, "大单成交明细  PageUp:上翻 PageDown:下翻"));
  EXPECT_TRUE(contains(texts, "09:30:05"));
  EXPECT_TRUE(contains(texts, "25.0"));  // 250 000 yuan in 万
}

// 量比 over five earlier days of 242 000 shares, 1 000 a minute: 25 000 by the tenth minute
// is 2.50; today's own bar and a sixth earlier day do not count. 买卖力道: the largest bid
// and ask of each finished minute, a minute without bids repeating the one before, the
// minute in progress left out.
TEST(IntradayView, VolumeRatioAndBuySellForceShowTheirLastValues) {
  IntradayDay day = quietDay();
  day.minutes.clear();
  for (int slot = 0; slot < 10; ++slot) {
    MinuteRecord m = minute(slot, 10.0f, 2500);
    // Cumulative volume; the tenth minute, slot 9, reaches 25000.
    m.volume = 2500.0f * static_cast<float>(slot + 1);
    day.minutes.push_back(m);
  }
  // This seventh earlier day carries a huge volume. It is the sixth day back, so the 2.50 expected
  // below requires it to be left out of the base.
  day.dailyBars.push_back({static_cast<std::int32_t>(kDay - 6 * 86400), 10, 10, 10, 10, 9e6f, 0});
  for (int d = 5; d >= 1; --d) day.dailyBars.push_back({static_cast<std::int32_t>(kDay - d * 86400), 10, 10, 10, 10, 242000, 0});
  // Today's own daily bar, also huge, must be ignored.
  day.dailyBars.push_back({at(15, 0), 10, 10, 10, 10, 9e6f, 0});
  // The 9:32 minute has no bids, so it repeats 9:31's largest values, 8 and 4. The 9:33 tick is
  // the minute still in progress, so the last shown values are 委买:8 and 委卖:4.
  day.ticks = {{at(9, 31, 10), 10.0f, 100, 1000, 9.99f, 5, 10.01f, 3},
               {at(9, 31, 40), 10.0f, 200, 2000, 9.99f, 8, 10.01f, 4},
               {at(9, 32, 10), 10.0f, 300, 3000, 9.99f, 0, 10.01f, 9},
               {at(9, 33, 5), 10.0f, 400, 4000, 9.99f, 20, 10.01f, 20}};
  ViewFixture f(day);
  f.view.input().setView(IntradayMode::Chart, kSubVolumeRatio, 0);
  auto texts = f.texts();
  EXPECT_TRUE(contains(texts, "量比"));
  EXPECT_TRUE(contains(texts, "2.50"));
  f.view.input().setView(IntradayMode::Chart, kSubBuySellForce, 0);
  texts = f.texts();
  EXPECT_TRUE(contains(texts, "委买:8"));
  EXPECT_TRUE(contains(texts, "委卖:4"));
  // Without earlier days 量比 shows its title alone.
  day.dailyBars.resize(0);
  ViewFixture bare(day);
  bare.view.input().setView(IntradayMode::Chart, kSubVolumeRatio, 0);
  EXPECT_FALSE(contains(bare.texts(), "2.50"));
}

// The info box of the minute under the cursor: caption, value, caption, value ...
TEST(IntradayView, InfoBoxShowsTheCursorMinute) {
  IntradayDay day = quietDay();
  day.minutes[0].average = 10.005f;
  day.minutes[0].amountOfMinute = 123456.0f;
  ViewFixture f(day);
  f.view.input().keyDown(ChartKey::Home, {});
  ASSERT_EQ(f.model().cursorMinute, 0);
  RecordingCanvas canvas;
  f.view.paint(canvas);
  const std::vector<CanvasCall> calls = canvas.callsOf(Kind::Text);
  auto caption = std::find_if(calls.begin(), calls.end(),
                              [](const CanvasCall& c) { return c.text == "时间" && c.font.height == 14; });
  // At least 14 texts must follow the caption so that the seven caption/value pairs can be read
  // safely.
  ASSERT_GE(calls.end() - caption, 14);
  std::vector<std::string> box;
  for (auto it = caption; it != caption + 14; ++it) box.push_back(it->text);
  // The values are 10.01-10.00 = 0.01 and 0.01/10.00 = 0.10%, with 100 lots. The amount is 123456
  // yuan, or 123.46 thousand.
  EXPECT_EQ(box, (std::vector<std::string>{"时间", "09:30", "价格", "10.01", "均价", "10.01", "涨跌", "0.01", "涨幅",
                                           "0.10%", "量(手)", "100", "额(千元)", "123.46"}));
  // `caption[3]` is the price value "10.01".
  EXPECT_EQ(caption[3].color, chartPalette().rise);  // above the previous close
  f.view.input().keyDown(ChartKey::Escape, {});
  RecordingCanvas cleared;
  f.view.paint(cleared);
  // Once the cursor is cleared, the box is gone, so none of its captions are drawn.
  for (const CanvasCall& c : cleared.callsOf(Kind::Text)) EXPECT_FALSE(c.text == "额(千元)");
}

// Up and Down page the tick column by the rows it shows: the first Up from the newest rows
// shows the page just before them, Down back to the newest follows them again. An index's
// 单 column shows its ticks and pages them alike.
TEST(IntradayView, UpAndDownPageTheTickColumnByTheRowsShown) {
  // The two cases are a stock showing its tick column and an id whose side column is the big-order
  // tab. The taller 700-pixel cell gives the column several rows.
  constexpr int kTicks = 100;
  const struct {
    StockId stock;
    SidePanelKind kind;
  } cases[] = {{makeStockId(Market::SH, 0x600000), SidePanelKind::Ticks},
               {makeStockId(Market::SH, 0x1A0001), SidePanelKind::BigOrders}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    IntradayDay day = quietDay();
    day.id = c.stock;
    for (int i = 0; i < kTicks; ++i)
      day.ticks.push_back({at(9, 31, 0) + i * 10, 11.0f + i * 0.01f, 100.0f * (i + 1), 1000.0f * (i + 1), 10.99f, 5, 11.0f, 5});
    ViewFixture f(day, at(15, 30), Rect{0, 0, 900, 700});
    f.view.input().setView(IntradayMode::Chart, 0, static_cast<int>(c.kind));
    ASSERT_EQ(f.model().sideKind, c.kind);
    auto shownTicks = [&f] {
      std::vector<int> shown;
      for (const std::string& text : f.texts())
        for (int i = 0; i < kTicks; ++i) {
          char price[16];
          std::snprintf(price, sizeof price, "%.2f", 11.0 + i * 0.01);
          if (text == price) shown.push_back(i);
        }
      std::sort(shown.begin(), shown.end());
      shown.erase(std::unique(shown.begin(), shown.end()), shown.end());  // a row prints its price twice
      return shown;
    };
    const std::vector<int> newest = shownTicks();
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.back(), kTicks - 1);
    const int rows = static_cast<int>(newest.size());
    // Three pages back must still start above index 0 for the paging checks to hold.
    ASSERT_LT(3 * rows, kTicks);
    f.view.input().keyDown(ChartKey::Up, {});
    std::vector<int> before = shownTicks();
    ASSERT_EQ(static_cast<int>(before.size()), rows);
    EXPECT_EQ(before.front(), kTicks - 2 * rows);
    EXPECT_EQ(before.back(), kTicks - rows - 1);
    f.view.input().keyDown(ChartKey::Up, {});
    EXPECT_EQ(shownTicks().front(), kTicks - 3 * rows);
    f.view.input().keyDown(ChartKey::Down, {});
    EXPECT_EQ(shownTicks(), before);
    f.view.input().keyDown(ChartKey::Down, {});
    EXPECT_EQ(shownTicks(), newest);
    // A `pageStart` of -1 marks the column as following the newest ticks.
    EXPECT_EQ(f.model().pageStart, -1);  // following the newest ticks again
  }
}

// Twenty ticks, two per minute at :00 and :30 from 9:30 to 9:39. Cumulative volume rises by 100
// each tick and cumulative amount alternately by 50 and 600, while the price cycles through 10.00,
// 10.01 and 10.02.
std::vector<TickRecord> risingTicks() {
  std::vector<TickRecord> ticks;
  float volume = 0, amount = 0;
  for (int i = 0; i < 20; ++i) {
    volume += 100;
    amount += (i % 2 ? 600.0f : 50.0f);
    ticks.push_back({at(9, 30 + i / 2, (i % 2) * 30), 10.0f + (i % 3) * 0.01f, volume, amount, 9.99f, 5, 10.05f, 5});
  }
  return ticks;
}

// With the index flag set, ids 4, 5, 6, 8 and 11 draw the refusal notice, while 7 and 3 still draw
// their lines. Id 10 draws nothing and builds an empty series.
TEST(CapitalFlowCharts, IndexTexts) {
  const Rect area{70, 300, 700, 420};
  for (int id : {4, 5, 6, 8, 11, 7, 3, 9}) {
    RecordingCanvas canvas;
    ASSERT_TRUE(drawCapitalSubChart(canvas, id, area, capitalFlowSeries(id, risingTicks()), true, kLabel));
    bool notice = false;
    for (const CanvasCall& call : canvas.callsOf(Kind::Text)) notice |= call.text == "该指标对指数无效";
    const bool refused = id == 4 || id == 5 || id == 6 || id == 8 || id == 11;
    EXPECT_EQ(notice, refused) << id;
    if (id == 7 || id == 3) {
      EXPECT_FALSE(canvas.callsOf(Kind::Polyline).empty()) << id;
    }
  }
  RecordingCanvas canvas;
  EXPECT_FALSE(drawCapitalSubChart(canvas, 10, area, capitalFlowSeries(10, risingTicks()), false, kLabel));
  EXPECT_EQ(capitalFlowSeries(10, risingTicks()), CapitalFlowSeries{});
}

TEST(CapitalFlowCharts, TooFewRecordsShowFrameAndTitleOnly) {
  RecordingCanvas canvas;
  std::vector<TickRecord> ticks = risingTicks();
  ticks.resize(5);  // slots 0..2: two completed minutes
  drawCapitalSubChart(canvas, 3, {70, 300, 700, 420}, capitalFlowSeries(3, ticks), false, kLabel);
  EXPECT_TRUE(canvas.callsOf(Kind::Polyline).empty());
  // The frame and the title are the only output; the title is the single text.
  ASSERT_EQ(canvas.callsOf(Kind::Text).size(), 1u);
  EXPECT_EQ(canvas.callsOf(Kind::Text)[0].text, "资金分析(万元)");
}

TEST(CapitalFlowCharts, PieSharesTruncateAndTheSmallClassTakesTheRest) {
  // Each share is truncated: 10, 20 and 30. The fourth takes the remainder, 100-60 = 40, rather
  // than its own 38.
  EXPECT_EQ(orderSharePercents({10.6f, 20.6f, 30.6f, 38.2f}), (std::array<int, 4>{10, 20, 30, 40}));
  EXPECT_EQ(orderSharePercents({0, 0, 0, 0}), (std::array<int, 4>{0, 0, 0, 0}));
  RecordingCanvas canvas;
  // Empty stats draw no pie slice, but all eight percentage labels still read "0%".
  drawBigOrderPanel(canvas, {600, 56, 880, 600}, buildOrderSizeStats({}));
  EXPECT_TRUE(canvas.callsOf(Kind::Pie).empty());
  int zeros = 0;
  for (const CanvasCall& call : canvas.callsOf(Kind::Text)) zeros += call.text == "0%";
  EXPECT_EQ(zeros, 8);
}

// The second tick adds 500 thousand yuan, 50 万, and the third adds 1000 thousand, 100 万. On the
// buy side that is 100 of 150 万 for 特大 (66.7%, truncated to 66) and 50 of 150 万 for 大单 (33).
TEST(CapitalFlowCharts, BigOrderPanelSplitsAtTheBorders) {
  // 500 000 yuan is 大单, 1 000 000 is 特大; both bought.
  std::vector<TickRecord> ticks = {{at(9, 30), 10.0f, 100, 1000, 9.99f, 5, 10.01f, 5},
                                   {at(9, 30, 3), 10.1f, 150, 1500, 10.0f, 5, 10.11f, 5},
                                   {at(9, 30, 6), 10.2f, 250, 2500, 10.1f, 5, 10.21f, 5}};
  RecordingCanvas canvas;
  drawBigOrderPanel(canvas, {600, 56, 880, 600}, buildOrderSizeStats(ticks));
  auto pies = canvas.callsOf(Kind::Pie);
  // The buy side: 特大 66 % and 大单 33 % truncated, 小单 takes the 1 % left over.
  ASSERT_EQ(pies.size(), 3u);
  // Each percent sweeps 3.6 degrees.
  EXPECT_EQ(pies[0].sweepDegrees, 3.6 * 66);
  EXPECT_EQ(pies[1].sweepDegrees, 3.6 * 33);
  EXPECT_EQ(pies[2].sweepDegrees, 3.6 * 1);
  std::vector<std::string> texts;
  for (const CanvasCall& call : canvas.callsOf(Kind::Text)) texts.push_back(call.text);
  EXPECT_TRUE(contains(texts, "100"));  // 特大 bought for 100 万
  EXPECT_TRUE(contains(texts, "50"));   // 大单 for 50 万
}

// Every side panel, sub-chart and list page is worked out at the update step and painted
// from the model alone: a paint reads no data, changes nothing and draws the same twice.
TEST(IntradayView, EveryPanelSubChartAndPagePaintsFromTheModelAlone) {
  IntradayDay day = quietDay();
  day.ticks = risingTicks();
  for (int i = 1; i <= 6; ++i)
    day.dailyBars.push_back({static_cast<std::int32_t>(kDay - i * 86400), 10, 10.1f, 9.9f, 10, 120000, 0});
  ViewFixture f(day);
  struct Step {
    IntradayMode mode;
    int subChart;
    int side;
  };
  std::vector<Step> steps;
  for (const SideTab& tab : intradaySideTabs(day.id)) steps.push_back({IntradayMode::Chart, 0, static_cast<int>(tab.kind)});
  for (int sub : {-1, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) steps.push_back({IntradayMode::Chart, sub, 0});
  for (IntradayMode mode : {IntradayMode::Ticks, IntradayMode::Minutes, IntradayMode::BigOrders}) steps.push_back({mode, 0, 0});
  f.view.input().keyDown(ChartKey::Left, {});  // a cursor: the info box and the cross-hair
  for (const Step& step : steps) {
    f.view.input().setView(step.mode, step.subChart, step.side);
    // Snapshots are taken after the update step and before painting, so only the paints are
    // measured.
    const int calls = f.data.calls;
    const std::vector<TickRow> rows = f.model().side().tickRows;
    RecordingCanvas first, second;
    f.view.paint(first);
    f.view.paint(second);
    const std::string name = std::to_string(static_cast<int>(step.mode)) + "/" + std::to_string(step.subChart) + "/" +
                             std::to_string(step.side);
    EXPECT_EQ(f.data.calls, calls) << name;
    // Two paints of the same model must record identical calls.
    EXPECT_EQ(first.describe(), second.describe()) << name;
    EXPECT_EQ(f.model().side().tickRows, rows) << name;
  }
  // The sub-charts' series were built at their updates: 量比 has its base, the money flows
  // their minutes.
  f.view.input().setView(IntradayMode::Chart, kSubVolumeRatio, 0);
  // The volume-ratio series has one value per minute record.
  EXPECT_EQ(f.model().subSeries().volumeRatios.size(), day.minutes.size());
  f.view.input().setView(IntradayMode::Chart, kSubCapital, 0);
  EXPECT_FALSE(f.model().subSeries().capital.capital.empty());
}

// The chart draws its grid before its side column: the session's first stock quote panel
// softens the grid's labels from the next update on, and the panel's own at once.
TEST(IntradayView, GridLabelsTurnSoftAfterTheFirstStockQuotePanel) {
  ViewFixture f(quietDay());
  auto closeLabel = [&f] {
    RecordingCanvas canvas;
    f.view.paint(canvas);
    for (const CanvasCall& call : canvas.callsOf(Kind::Text))
      if (call.text == "10.00" && call.rect.right == f.model().layout().price.left - 1) return call.color;
    return Color{};
  };
  EXPECT_EQ(f.model().labels(), (LabelColours{chartPalette().label, chartPalette().quoteLabel}));
  EXPECT_EQ(closeLabel(), chartPalette().label);
  // `changed()` drives the next update, after which the grid labels take the quote colour.
  f.view.input().changed();
  EXPECT_EQ(closeLabel(), chartPalette().quoteLabel);
}

// `intradayCommand` returns an optional. Each listed id sets the field checked for it, and 4100
// yields nothing.
TEST(IntradayCommands, CommandsAndTheirChanges) {
  EXPECT_EQ(intradayCommand(4124)->mode, IntradayMode::Ticks);
  EXPECT_EQ(intradayCommand(4135)->subChart, kSubMainForce);
  EXPECT_EQ(intradayCommand(4134)->subChart, kSubMainVsRetail);
  EXPECT_EQ(intradayCommand(4128)->sideKind, 14);
  EXPECT_EQ(intradayCommand(4098)->sideKind, 14);
  EXPECT_EQ(intradayCommand(4171)->subChart, kSubTradeHeat);
  EXPECT_FALSE(intradayCommand(4100).has_value());
}

}  // namespace
}  // namespace ostrel
