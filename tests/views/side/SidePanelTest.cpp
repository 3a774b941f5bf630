/*
 * Tests the drawing of a chart's side column. Each test fills a stock's side data through
 * FakeSource, turns it into a SideSnapshot of one panel kind, draws it onto a RecordingCanvas, and
 * then finds the recorded text, line and fill calls by their content or by their exact position.
 * Most positions are worked out from kColumn, the 325-pixel stock quote panel (274 for an index)
 * and each panel's fixed row pitch, so moving a panel's layout breaks these numbers first.
 * ChipPanelTest adds a K-line price scale so chip buckets are computed before the draw. Pure
 * helpers for panel heights, label colours, tab lists and sector entries are checked without
 * drawing.
 */
#include "views/side/SidePanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "market/MarketTime.h"
#include "platform/TextCodec.h"
#include "views/common/ChartPalette.h"
#include "gfx/RecordingCanvas.h"
#include "views/side/SidePanelTabs.h"

namespace ostrel {
namespace {

using Kind = CanvasCall::Kind;

// The tests treat kIndex as an index and kStock as a stock: the index gets the 274-high quote
// panel and loses the board and finance tabs.
const StockId kStock = makeStockId(Market::SH, 0x600000);
const StockId kIndex = makeStockId(Market::SH, 0x000001);
// Rect is left, top, right, bottom, so the column is 280 wide; several expected positions write
// 280 out directly instead of using kColumn.width().
constexpr Rect kColumn{720, 56, 1000, 700};
// Chip lines at or below the close are drawn orange (in profit), those above it lilac.
constexpr Color kOrange{255, 128, 0};
constexpr Color kLilac{160, 160, 255};

// Label colours before and after the first stock quote panel has painted (see QuoteLabelSession).
constexpr Color kWhite{255, 255, 255};
constexpr Color kSoftWhite{230, 230, 230};

// A stock's side data, made up by each test, and the snapshot of one kind a chart's update
// would make of it.
class FakeSource {
 public:
  // isIndex(id) sets the index flag, which decides the quote panel's height and the tab lists.
  explicit FakeSource(StockId id) {
    data.quote.info.id = id;
    data.quote.info.index = isIndex(id);
    data.quote.info.name = "TEST";
  }
  // Returned by reference so a test can edit the quote in place before drawing.
  QuoteSnapshot& snapshot() { return data.quote.snapshot; }
  // Each call replaces any earlier finance record with a fresh one for reportDate, so fields set
  // on an earlier record are lost.
  FinanceRecord& finance(std::int32_t reportDate) {
    data.quote.finance = FinanceRecord::forStock(data.quote.info.id, reportDate);
    return *data.quote.finance;
  }
  // Labels default to white for both header and panel, as before any stock quote panel has
  // painted.
  SideSnapshot side(SidePanelKind kind, LabelColours labels = {kWhite, kWhite}) const {
    SideSnapshot side;
    side.kind = kind;
    side.labels = labels;
    // Working on a copy keeps side() const, so one source can be drawn any number of times.
    SideData copy = data;
    // Tests set only the quote's previous close, so the tick comparison price is taken from it
    // here, as a chart's update would.
    copy.tickPreviousClose = data.quote.snapshot.previousClose;
    setSideData(side, std::move(copy));
    return side;
  }

  // Public so tests can set ticks, minutes and sectors directly.
  SideData data;
};

// The text calls of the recording, found by their text.
std::vector<CanvasCall> texts(const RecordingCanvas& canvas) { return canvas.callsOf(Kind::Text); }
// Returns the first text call with exactly this string, in drawing order, or nullptr; a later
// duplicate is never seen.
const CanvasCall* findText(const RecordingCanvas& canvas, const std::string& text) {
  for (const CanvasCall& call : canvas.calls())
    if (call.kind == Kind::Text && call.text == text) return &call;
  return nullptr;
}
// The text drawn right-aligned at right on row y, if any.
const CanvasCall* valueAt(const RecordingCanvas& canvas, int right, int y) {
  // Matches right edge, top and right alignment exactly; a left-aligned caption on the same row
  // does not count.
  for (const CanvasCall& call : canvas.calls())
    if (call.kind == Kind::Text && call.rect.right == right && call.rect.top == y && call.align.horizontal == HAlign::Right)
      return &call;
  return nullptr;
}

// Table cases, each checked on its own: a text that was not drawn fails its case, and the
// other cases still run.

// A value drawn right-aligned at `right` on row `y`, and its colour when one is given.
struct ValueCase {
  // Right edge and row top of the expected value.
  int right, y;
  std::string text;
  // Left empty, the colour is not checked.
  std::optional<Color> color = std::nullopt;
};
// SCOPED_TRACE tags every failure with the text and position, and continue lets the remaining
// cases run after a missing one.
void expectValues(const RecordingCanvas& canvas, const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" right-aligned at " + std::to_string(c.right) + " on row " + std::to_string(c.y));
    // A value that is absent fails only its own case instead of ending the whole test with a null
    // dereference.
    const CanvasCall* call = valueAt(canvas, c.right, c.y);
    if (!call) {
      ADD_FAILURE() << "nothing drawn there";
      continue;
    }
    EXPECT_EQ(call->text, c.text);
    if (c.color) {
      EXPECT_EQ(call->color, *c.color);
    }
  }
}
// A text drawn anywhere, and where its box starts and its colour as far as they are given.
struct TextCase {
  std::string text;
  // Each position check runs only when the case gives it.
  std::optional<int> left = std::nullopt, top = std::nullopt;
  std::optional<Color> color = std::nullopt;
};
// Finds each case by its text first, then checks only the box corner and colour the case supplies.
void expectTexts(const RecordingCanvas& canvas, const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const CanvasCall* call = findText(canvas, c.text);
    if (!call) {
      ADD_FAILURE() << "not drawn";
      continue;
    }
    if (c.left) {
      EXPECT_EQ(call->rect.left, *c.left);
    }
    if (c.top) {
      EXPECT_EQ(call->rect.top, *c.top);
    }
    if (c.color) {
      EXPECT_EQ(call->color, *c.color);
    }
  }
}

// Builds a tick at the given minute after 9:30 on one fixed trading day; cumulative is the running
// volume, so a tick's own volume is its difference from the one before.
TickRecord tick(int minute, float price, float cumulative, float bid = 0) {
  return {static_cast<std::int32_t>(marketMidnight(2026, 12, 14) + 9 * 3600 + 30 * 60 + minute * 60), price, cumulative,
          0, bid, 0, 0, 0};
}

class SidePanelTest : public ::testing::Test {
 protected:
  // Draws with the default white labels.
  void draw(Rect column, SidePanelKind kind, const FakeSource& source) { drawSidePanel(canvas, column, source.side(kind)); }
  RecordingCanvas canvas;
};

// A zero-width column (left equal to right), the None kind and a kind cast from 3 each draw
// nothing at all.
TEST_F(SidePanelTest, EmptyColumnOrUnknownKindDrawsNothing) {
  FakeSource source(kStock);
  draw(Rect{720, 56, 720, 700}, SidePanelKind::Finance, source);
  draw(kColumn, SidePanelKind::None, source);
  draw(kColumn, static_cast<SidePanelKind>(3), source);
  EXPECT_TRUE(canvas.calls().empty());
  // A chart without a source for its column draws the column empty.
  drawSidePanel(canvas, kColumn, SideSnapshot{});
  // A default snapshot still paints the column: exactly a background fill followed by a frame.
  ASSERT_EQ(canvas.calls().size(), 2u);
  EXPECT_EQ(canvas.calls()[0].kind, Kind::FillRect);
  EXPECT_EQ(canvas.calls()[1].kind, Kind::FrameRect);
}

// The index panel returns its height, 274, and the line under it lies one pixel lower at top +
// 275.
TEST_F(SidePanelTest, IndexQuotePanelIs274HighAndThePanelBelowStartsAt275) {
  FakeSource source(kIndex);
  source.snapshot() = {};
  source.snapshot().previousClose = 3000;
  source.snapshot().last = 3030;
  // 3030 against a previous close of 3000 is a 1.00% rise, drawn 106 pixels down the panel.
  EXPECT_EQ(drawQuotePanel(canvas, source.side(SidePanelKind::Ticks), kColumn.left, kColumn.top, kColumn.width()), 274);
  EXPECT_EQ(quotePanelHeight(kIndex), 274);
  EXPECT_EQ(quotePanelHeight(kStock), 325);
  ASSERT_TRUE(findText(canvas, "最新指数"));
  // Index values sit 5 pixels in from the right edge, stock values 1.
  expectValues(canvas, {{kColumn.right - 5, kColumn.top + 10, "3030.00"},
                        {kColumn.right - 5, kColumn.top + 106, "1.00%"}});

  canvas.clear();
  draw(kColumn, SidePanelKind::Ticks, source);
  // The separator must use the palette's frame pen, not just lie at that point.
  const Pen frame{chartPalette().frame};
  auto lines = canvas.callsOf(Kind::Line);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const CanvasCall& c) {
    return c.points[0] == Point{kColumn.left, kColumn.top + 275} && c.pen == frame;
  }));
  // The index tick captions sit on the first row below that line.
  expectTexts(canvas, {{.text = "时间", .top = kColumn.top + 275 + 4}});
}

// The header is 50 high and draws above the given top: the change percent at top − 17, the last
// price at top − 26.
TEST_F(SidePanelTest, QuoteHeaderShowsNameCodeAndChange) {
  FakeSource source(kStock);
  source.snapshot().previousClose = 10.0f;
  source.snapshot().last = 10.5f;
  EXPECT_EQ(drawSidePanelQuoteHeader(canvas, source.data.quote, kColumn.left, kColumn.top, kColumn.width(), kWhite), 50);
  // The code starts at two thirds of the width: 720 + 2 * 280 / 3 = 906; 10.5 against 10.0 gives
  // +0.50 and +5.00%.
  expectTexts(canvas, {{.text = "SH.600000", .left = kColumn.left + 2 * 280 / 3},
                       {.text = "+0.50", .color = chartPalette().rise},
                       {.text = "+5.00%", .top = kColumn.top - 17}});

  canvas.clear();
  // A last price of 0 counts as no trade: the change reads 0.00 and 0.00%, not −10.00 and −100%.
  source.snapshot().last = 0;  // no trade yet
  drawSidePanelQuoteHeader(canvas, source.data.quote, kColumn.left, kColumn.top, kColumn.width(), kWhite);
  EXPECT_TRUE(findText(canvas, "0.00"));
  EXPECT_TRUE(findText(canvas, "0.00%"));
}

// Each side has five levels; volumes are truncated per level before summing, so both sides give
// 500 and the imbalance is 0 and 0.00%, whereas 503.5 against 501 untruncated would not be zero.
TEST_F(SidePanelTest, BalancedOrdersGiveZeroImbalanceInTheLabelColour) {
  FakeSource source(kStock);
  QuoteSnapshot& s = source.snapshot();
  s.previousClose = 10;
  s.last = 10;
  for (int i = 0; i < 5; ++i) {
    s.bidPrice[i] = 9.99f - i * 0.01f;
    s.askPrice[i] = 10.01f + i * 0.01f;
    s.bidVolume[i] = 100.7f;  // truncated before adding
    s.askVolume[i] = 100.2f;
  }
  // The header's unchanged last price takes the labels before the quote panel, the panel its
  // own softer white.
  draw(kColumn, SidePanelKind::Ticks, source);
  // Right edge of the left half: 720 + 140 − 1 = 859.
  const int half = kColumn.left + 280 / 2 - 1;
  const CanvasCall* ratio = valueAt(canvas, half, kColumn.top + 2);
  const CanvasCall* difference = valueAt(canvas, kColumn.right - 1, kColumn.top + 2);
  ASSERT_TRUE(ratio && difference);
  EXPECT_EQ(ratio->text, "0.00%");
  EXPECT_EQ(difference->text, "0");
  // The quote panel draws this zero in its soft white even though both label colours passed in are
  // white.
  EXPECT_EQ(ratio->color, kSoftWhite);
  const CanvasCall* headerLast = findText(canvas, "10.00");
  ASSERT_TRUE(headerLast);
  // The unchanged last price in the header takes the header label colour, white.
  EXPECT_EQ(headerLast->rect.top, kColumn.top - 26);
  EXPECT_EQ(headerLast->color, kWhite);
}

// nextPaint(true) marks a stock quote panel: that paint softens only the panel colour, and every
// later paint, stock or not, softens both.
TEST(QuoteLabelSession, TheFirstStockQuotePanelSoftensTheLabelsFromItOn) {
  QuoteLabelSession session;
  EXPECT_EQ(session.nextPaint(false), (LabelColours{kWhite, kWhite}));
  EXPECT_EQ(session.nextPaint(true), (LabelColours{kWhite, kSoftWhite}));
  EXPECT_EQ(session.nextPaint(false), (LabelColours{kSoftWhite, kSoftWhite}));
  EXPECT_EQ(session.nextPaint(true), (LabelColours{kSoftWhite, kSoftWhite}));
  // An index's quote panel, a column without one and no column at all soften nothing.
  EXPECT_FALSE(showsStockQuote(SidePanelKind::Ticks, kIndex));
  EXPECT_FALSE(showsStockQuote(SidePanelKind::Chips, kStock));
  EXPECT_FALSE(showsStockQuote(SidePanelKind::BigOrders, kStock));
  // Id 0 stands for a column with no stock at all.
  EXPECT_FALSE(showsStockQuote(SidePanelKind::Ticks, 0));
  for (SidePanelKind kind : {SidePanelKind::Sectors, SidePanelKind::Ticks, SidePanelKind::PriceTable, SidePanelKind::Finance,
                             SidePanelKind::Diagnosis})
    EXPECT_TRUE(showsStockQuote(kind, kStock)) << static_cast<int>(kind);
}

// Without trades the open and volume ratio show "-", the change shows zeros, and with no finance
// record the earnings caption carries the first quarter mark.
TEST_F(SidePanelTest, StockQuoteWithoutTradesOrFinance) {
  FakeSource source(kStock);
  source.snapshot().previousClose = 10;
  draw(kColumn, SidePanelKind::Ticks, source);
  const int half = kColumn.left + 280 / 2 - 1;
  expectValues(canvas, {{kColumn.right - 1, kColumn.top + 187, "-"},  // 今开
                        {kColumn.right - 1, kColumn.top + 235, "-"},  // 量比
                        {half, kColumn.top + 203, "0.00"},            // 涨跌
                        {half, kColumn.top + 219, "0.00%"}});         // 涨幅
  EXPECT_TRUE(findText(canvas, "收益㈠"));
  // Rows 270, 289 and 308 are the share and earnings rows; with no finance record both halves show
  // "-".
  for (int y : {270, 289, 308})
    expectValues(canvas, {{half, kColumn.top + y, "-"}, {kColumn.right - 1, kColumn.top + y, "-"}});
  // Levels without volume stay blank: only the captions are on their rows.
  for (const CanvasCall& call : texts(canvas)) {
    // Between the header row and the last price level, only left-aligned captions may appear, so
    // empty levels print no prices or volumes.
    if (call.rect.top > kColumn.top + 19 && call.rect.top < kColumn.top + 185) {
      EXPECT_EQ(call.align.horizontal, HAlign::Left);
    }
  }
}

// The report date gives the third quarter mark, so earnings per share are annualised by 4/3: 12 /
// (0.30 * 4 / 3) = 30.000.
TEST_F(SidePanelTest, QuarterMarkPriceEarningsAndShareFigures) {
  FakeSource source(kStock);
  source.snapshot().previousClose = 11.5f;
  source.snapshot().last = 12.0f;
  source.snapshot().volume = 2469.134f;
  FinanceRecord& f = source.finance(static_cast<std::int32_t>(marketMidnight(2026, 8, 15)));
  f.setFloat(FinanceRecord::kEarningsPerShare, 0.30f);
  // Share capital is in 万 shares: 12345.67 万 is 1.23亿.
  f.setFloat(FinanceRecord::kTotalShares, 12345.67f);
  // With no circulating shares, turnover is taken over the total shares instead.
  f.setFloat(FinanceRecord::kCirculatingShares, 0);
  draw(kColumn, SidePanelKind::Ticks, source);
  const int half = kColumn.left + 280 / 2 - 1;
  EXPECT_TRUE(findText(canvas, "收益㈢"));
  expectValues(canvas, {{half, kColumn.top + 308, "0.300"},
                        {kColumn.right - 1, kColumn.top + 308, "30.000"},  // 12 / (0.30 * 4/3)
                        {kColumn.right - 1, kColumn.top + 270, "1.23亿"},  // 股本
                        {half, kColumn.top + 270, "0.20%"}});              // 换手 over the total shares

  canvas.clear();
  // Negative earnings give no price-earnings ratio: "-".
  f.setFloat(FinanceRecord::kEarningsPerShare, -0.1f);
  draw(kColumn, SidePanelKind::Ticks, source);
  expectValues(canvas, {{kColumn.right - 1, kColumn.top + 308, "-"}});

  // No shares at all: 换手 has nothing to divide by and shows "-".
  canvas.clear();
  f.setFloat(FinanceRecord::kTotalShares, 0);
  draw(kColumn, SidePanelKind::Ticks, source);
  expectValues(canvas, {{half, kColumn.top + 270, "-"}});
}

// Trade volumes are the cumulative differences 5, 3, 2, 4. The rise to 10.01 (5) and the flat tick
// after it (3) give 8 in the left half; the fall to 10.00 (2) and the flat tick after it (4) give
// 6 on the right. The first tick has no predecessor and counts nowhere.
TEST_F(SidePanelTest, OuterAndInnerVolumeFollowThePriceMoves) {
  FakeSource source(kStock);
  source.snapshot().previousClose = 10;
  source.snapshot().last = 10;
  // Trade volumes -, 5, 3, 2, 4 at 10.00, 10.01, 10.01, 10.00, 10.00.
  source.data.ticks = {tick(0, 10.00f, 100), tick(1, 10.01f, 105), tick(2, 10.01f, 108), tick(3, 10.00f, 110),
                     tick(4, 10.00f, 114)};
  // Drawn with the Finance kind: the quote panel above it carries these sums too.
  draw(kColumn, SidePanelKind::Finance, source);
  expectValues(canvas, {{kColumn.left + 280 / 2 - 1, kColumn.top + 251, "8"},
                        {kColumn.right - 1, kColumn.top + 251, "6"}});
}

// The newest tick takes the bottom row, so three ticks fill rows 7 to 9 of the 10 and the rows
// above stay empty.
TEST_F(SidePanelTest, TicksFillTheBottomRowsWithMarksAndSizeColours) {
  FakeSource source(kStock);
  source.snapshot().previousClose = 10;
  // 3 ticks: the first its own 499 lots, then 500 up, then 1 unchanged with bid-1 below.
  source.data.ticks = {tick(0, 10.00f, 499), tick(1, 10.01f, 999, 10.0f), tick(2, 10.01f, 1000, 10.0f)};
  // 325 for the quote panel, 1 for its line, 24 for the heading and ten 16-pixel rows.
  const Rect column{720, 56, 1000, 56 + 325 + 1 + 24 + 10 * 16};  // room for exactly 10 rows
  draw(column, SidePanelKind::Ticks, source);
  const int T = column.top + 325 + 1;
  const int w = 280, x0 = column.left + 2;
  // Volume column edge: 722 + 0.6 * 280 = 890.
  const int xv = static_cast<int>(x0 + 0.6 * w);
  auto row = [&](int r) { return T + 2 + r * 16; };
  const CanvasCall* first = valueAt(canvas, xv + 2, row(7));
  ASSERT_TRUE(first) << canvas.describe();
  EXPECT_EQ(first->text, "499");
  // 499 lots and 500 lots get different colours, so the size colour changes between them.
  EXPECT_EQ(first->color, (Color{200, 200, 0}));
  expectValues(canvas, {{xv + 2, row(8), "500", Color{192, 0, 192}}});
  EXPECT_FALSE(valueAt(canvas, xv + 2, row(6)));  // the rows above stay empty
  std::vector<std::string> marks;
  for (const CanvasCall& call : texts(canvas))
    if (call.rect.left == xv + 4) marks.push_back(call.text + "@" + std::to_string((call.rect.top - T - 2) / 16));
  // The first tick has no mark; the rise is a B, and a flat tick with bid-1 below the price is an
  // S.
  EXPECT_EQ(marks, (std::vector<std::string>{"B@8", "S@9"}));  // none for the first tick
  // Amount = 500 lots * 10.01 / 100 = 50.05 万元.
  expectValues(canvas, {{column.right - 5, row(8), "50.05"}});  // 500 lots * 10.01 / 100, in 万元

  canvas.clear();
  // With bid-1 equal to the price, the same flat tick becomes a B.
  source.data.ticks[2].bidPrice = 10.01f;  // bid-1 at the price: a buy
  draw(column, SidePanelKind::Ticks, source);
  const std::vector<CanvasCall> again = texts(canvas);
  EXPECT_TRUE(std::any_of(again.begin(), again.end(),
                          [&](const CanvasCall& c) { return c.rect.left == xv + 4 && c.rect.top == row(9) && c.text == "B"; }));
}

// Minutes are summed by price: 10.00 gets 100 + 50 = 150 and 10.01 gets 30; the minute priced 0 is
// dropped despite its 900.
TEST_F(SidePanelTest, PriceTableSumsMinutesByPriceWithBarsAgainstTheLargest) {
  FakeSource source(kStock);
  source.snapshot().previousClose = 10;
  MinuteRecord m{};
  for (auto [price, volume] : {std::pair{10.00f, 100.0f}, {10.00f, 50.0f}, {10.01f, 30.0f}, {0.0f, 900.0f}}) {
    m.price = price;
    m.volumeOfMinute = volume;
    source.data.minutes.push_back(m);
  }
  draw(kColumn, SidePanelKind::PriceTable, source);
  // Value edge: 0.55 * 280 + 722 = 876; rows are 16 high from y0.
  const int xv = static_cast<int>(0.55 * 280 + kColumn.left + 2);
  const int y0 = kColumn.top + 325 + 2;
  expectTexts(canvas, {{.text = "10.00", .top = y0}, {.text = "10.01", .top = y0 + 16}});
  expectValues(canvas, {{xv, y0, "150"}, {xv, y0 + 16, "30"}});
  int priceRows = 0;  // an unpriced minute is left out
  for (const CanvasCall& call : texts(canvas)) priceRows += call.rect.left == kColumn.left + 2 && call.rect.top >= y0;
  EXPECT_EQ(priceRows, 2);
  std::vector<Rect> bars;
  for (const CanvasCall& call : canvas.callsOf(Kind::FillRect))
    if (call.rect.left == xv + 2) bars.push_back(call.rect);
  ASSERT_EQ(bars.size(), 2u);
  const int room = kColumn.right - 4 - (xv + 2);
  // The largest sum fills the whole room, 12 pixels high.
  EXPECT_EQ(bars[0], (Rect{xv + 2, y0 + 2, xv + 2 + room, y0 + 14}));
  // The other bar is scaled against the largest: 30 / 150 gives a fifth of the room.
  EXPECT_EQ(bars[1].width(), room / 5);
}

// Eleven finance rows, 20 pixels apart, all "-" without a record.
TEST_F(SidePanelTest, FinancePanelRowsAndScaling) {
  FakeSource source(kStock);
  draw(kColumn, SidePanelKind::Finance, source);
  const int y0 = kColumn.top + 325 + 2;
  for (int r = 0; r < 11; ++r) expectValues(canvas, {{kColumn.right - 2, y0 + 20 * r, "-"}});

  canvas.clear();
  FinanceRecord& f = source.finance(static_cast<std::int32_t>(marketMidnight(2026, 9, 30)));
  // 2,500,000 thousand yuan is 2.5 billion, shown as 25.00亿.
  f.setFloat(FinanceRecord::kTotalAssets, 2500000);  // thousands of yuan
  f.setFloat(FinanceRecord::kEquityRatio, 52.3f);
  f.setFloat(FinanceRecord::kReturnOnNetAssets, 7.126f);
  draw(kColumn, SidePanelKind::Finance, source);
  auto row = [&](int r, std::string text) { return ValueCase{kColumn.right - 2, y0 + 20 * r, std::move(text)}; };
  // Liabilities were never set, so row 2 stays "-"; 7.126 rounds to 7.13%.
  expectValues(canvas, {row(0, "2026-09-30"), row(1, "25.00亿"), row(2, "-"),  // no liabilities
                        row(8, "7.13%"), row(9, "52.30%"), row(10, "7.13%")});
}

// With no diagnosis data the panel draws kDiagnosisText word-wrapped in cyan, filling the column
// below the quote panel with a 4-pixel left inset.
TEST_F(SidePanelTest, DiagnosisFallsBackToTheUnclearTrendText) {
  FakeSource source(kStock);
  draw(kColumn, SidePanelKind::Diagnosis, source);
  const CanvasCall* text = findText(canvas, kDiagnosisText);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->align.wordWrap);
  EXPECT_EQ(text->rect, (Rect{kColumn.left + 4, kColumn.top + 325 + 6, kColumn.right, kColumn.bottom}));
  EXPECT_EQ(text->color, (Color{0, 255, 255}));
}

// Blocks are listed in the stock's order and capped at 16, so of the twenty headed blocks the last
// kept is block 16; the four-byte block without a heading, put first, is skipped.
TEST_F(SidePanelTest, SectorRowsKeepSixteenLongEnoughEntries) {
  BlockIndex index;
  index.headings[0x1000000] = utf8ToGbk("行业");
  for (int i = 1; i <= 20; ++i) {
    const std::int32_t id = 0x1000000 + i;
    index.blocks[id].name = utf8ToGbk("板块" + std::to_string(i));
    index.memberCount[id] = 10 + i;
    index.blocksOfStock[kStock].push_back(id);
  }
  index.blocks[0x2000001].name = utf8ToGbk("银行");  // 4 bytes, no heading: left out
  index.blocksOfStock[kStock].insert(index.blocksOfStock[kStock].begin(), 0x2000001);
  std::vector<SectorEntry> rows = sectorEntries(index, kStock);
  ASSERT_EQ(rows.size(), 16u);
  // The label is a space, the heading, a dash and the block name; the member count 10 + 1 is kept
  // as the text "11".
  EXPECT_EQ(rows[0], (SectorEntry{0x1000001, " 行业-板块1", "11"}));
  EXPECT_EQ(rows[15].blockId, 0x1000010);
  EXPECT_TRUE(sectorEntries(index, kIndex).empty());

  // The list widget lies 26 pixels below the quote panel, inset by one pixel on each side.
  const Rect list{kColumn.left + 1, kColumn.top + 325 + 26, kColumn.right - 1, kColumn.bottom - 1};
  EXPECT_EQ(sectorListRect(kColumn, kStock), list);

  // The panel paints the rows where the list widget lies, the first one selected.
  FakeSource source(kStock);
  source.data.sectors = rows;
  draw(kColumn, SidePanelKind::Sectors, source);
  EXPECT_TRUE(findText(canvas, "所属板块"));
  const CanvasCall* first = findText(canvas, " 行业-板块1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rect.top, list.top);
  // Member counts are drawn cyan, and the first row carries the grey selection fill.
  expectTexts(canvas, {{.text = "11", .color = Color{0, 255, 255}}});
  auto fills = canvas.callsOf(Kind::FillRect);
  EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const CanvasCall& c) {
    return c.color == Color{80, 80, 80} && c.rect.top == list.top;
  }));
}

// Each label character stands for one tab; for an index the board and finance tabs are dropped, so
// the remaining ones shift left.
TEST_F(SidePanelTest, SideTabsLeaveBoardAndFinanceOutForAnIndex) {
  auto kinds = [](const std::vector<SideTab>& tabs) {
    std::string labels;
    for (const SideTab& tab : tabs) labels += tab.label;
    return labels;
  };
  EXPECT_EQ(kinds(klineSideTabs(kStock)), "板笔价财单本势");
  EXPECT_EQ(kinds(klineSideTabs(kIndex)), "笔价单本势");
  EXPECT_EQ(kinds(intradaySideTabs(kStock)), "笔板价财单筹");
  EXPECT_EQ(kinds(intradaySideTabs(kIndex)), "笔价单筹");
  EXPECT_EQ(sideTabIndex(klineSideTabs(kIndex), SidePanelKind::Chips), 3);
  // A kind missing from the list yields 0, the first tab.
  EXPECT_EQ(sideTabIndex(klineSideTabs(kIndex), SidePanelKind::Finance), 0);
}

// The chip panels over a K-line scale from 9 to 12 on y 100..400.
class ChipPanelTest : public SidePanelTest {
 protected:
  // The scale maps price p to y = trunc(400 − 300 * (p − 9) / 3), so the same chip scene drives
  // both the buckets and their rows.
  void drawChips(SidePanelKind kind, const FakeSource& source, const std::vector<KBar>& bars) {
    ChipChart chart;
    chart.bars = bars;
    chart.chartTop = 100;
    chart.chartBottom = 400;
    chart.upper = 12;
    chart.lower = 9;
    SideSnapshot side = source.side(kind);
    computeSideChips(side, bars, chipScene(chart, side.data.quote));
    drawSidePanel(canvas, kColumn, side);
  }
  // Bucket lines start one pixel inside the column's left edge and below its top, which leaves out
  // frame and header lines.
  std::vector<CanvasCall> bucketLines() const {
    std::vector<CanvasCall> out;
    for (const CanvasCall& call : canvas.callsOf(Kind::Line))
      if (call.points[0].x == kColumn.left + 1 && call.points[0].y > kColumn.top) out.push_back(call);
    return out;
  }
};

// Twenty equal bars trade between 10 and 10.5 and the last closes at 11.5, above every chip, so
// all chips are in profit and orange and the ratio is 100.0%.
TEST_F(ChipPanelTest, AllChipsBelowTheCloseAreOrangeAndInProfit) {
  FakeSource source(kStock);
  std::vector<KBar> bars(20, KBar{static_cast<std::int32_t>(marketMidnight(2026, 12, 14)), 10, 10.5f, 10, 10.2f, 1000, 0});
  bars.back().close = 11.5f;
  drawChips(SidePanelKind::Chips, source, bars);
  auto lines = bucketLines();
  ASSERT_FALSE(lines.empty());
  for (const CanvasCall& line : lines) EXPECT_EQ(line.pen.color, kOrange);
  EXPECT_TRUE(findText(canvas, "100.0%"));
  EXPECT_TRUE(findText(canvas, "2026-12-14星期一"));
  // Bucket rows lie on the chart's scale: the bucket at 10.243 maps to trunc(400 - 300 * 1.243 / 3).
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const CanvasCall& c) { return c.points[0].y == 275; }));
  // The filled part of the profit bar is the whole bar.
  std::vector<Rect> outlines;
  for (const CanvasCall& call : canvas.callsOf(Kind::FrameRect))
    if (call.color == kOrange) outlines.push_back(call.rect);
  ASSERT_EQ(outlines.size(), 1u);
  // Only the profit bar's outline is orange; a full profit makes it 100 wide.
  EXPECT_EQ(outlines[0].width(), 100);

  canvas.clear();
  // A close of 10.25 leaves the chips above it in lilac.
  bars.back().close = 10.25f;  // the upper half now lies above the close
  drawChips(SidePanelKind::Chips, source, bars);
  lines = bucketLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const CanvasCall& c) { return c.pen.color == kLilac; }));
}

// Bars whose high equals their low give no buckets, and the panel then omits its profit caption.
TEST_F(ChipPanelTest, FlatBarsLeaveThePanelEmptyAndTinyVolumePrintsZeroRanges) {
  FakeSource source(kStock);
  std::vector<KBar> flat(10, KBar{0, 10, 10, 10, 10, 1000, 0});
  drawChips(SidePanelKind::Chips, source, flat);
  EXPECT_TRUE(bucketLines().empty());
  EXPECT_FALSE(findText(canvas, "获利比例："));

  // 0.1 share spread over the buckets: every bucket truncates to 0, so both ranges fail.
  canvas.clear();
  // A volume of 0.001 spread over the buckets truncates each to 0, so both cost ranges print
  // 0.0-0.0 and 0% concentration.
  std::vector<KBar> tiny{KBar{0, 10, 11, 10, 10.5f, 0.001f, 0}};
  drawChips(SidePanelKind::Chips, source, tiny);
  EXPECT_TRUE(findText(canvas, "90%成本0.0-0.0集中0%"));
  EXPECT_TRUE(findText(canvas, "70%成本0.0-0.0集中0%"));
}

// Five cost layers each get a legend with its look-back prefix and one polyline.
TEST_F(ChipPanelTest, CostLayersDrawFiveLegendsAndFilledAreas) {
  FakeSource source(kStock);
  std::vector<KBar> bars;
  for (int i = 0; i < 120; ++i)
    bars.push_back({static_cast<std::int32_t>(marketMidnight(2026, 1, 1) + i * 86400), 10, 10.3f + (i % 5) * 0.2f, 10,
                    10.2f, 1000, 0});
  drawChips(SidePanelKind::CostLayers, source, bars);
  const std::vector<CanvasCall> drawn = texts(canvas);
  for (const char* legend : {"5日前成本", "10日前成本", "20日前成本", "30日前成本", "60日前成本"}) {
    auto it = std::find_if(drawn.begin(), drawn.end(), [&](const CanvasCall& c) { return c.text.rfind(legend, 0) == 0; });
    EXPECT_NE(it, drawn.end()) << legend;
  }
  EXPECT_EQ(canvas.callsOf(Kind::Polyline).size(), 5u);
  // Each layer is filled: its rows run without gaps from the highest bucket to the lowest.
  std::vector<int> rows;
  for (const CanvasCall& call : canvas.callsOf(Kind::Line))
    if (call.pen.color == (Color{255, 0, 0})) rows.push_back(call.points[0].y);
  ASSERT_FALSE(rows.empty());
  std::sort(rows.begin(), rows.end());
  // The span of red rows equals their count, so the layer's rows run without gaps from top to
  // bottom.
  EXPECT_EQ(rows.back() - rows.front() + 1, static_cast<int>(rows.size()));
}

// Minutes are summed by price, so the two 10.5 minutes make one bar.
TEST_F(SidePanelTest, DayChipsAreBarsLevelWithTheirPrice) {
  FakeSource source(kStock);
  MinuteRecord m{};
  for (auto [price, volume] : {std::pair{10.0f, 100.0f}, {10.5f, 50.0f}, {10.5f, 50.0f}}) {
    m.price = price;
    m.volumeOfMinute = volume;
    source.data.minutes.push_back(m);
  }
  SideSnapshot side = source.side(SidePanelKind::IntradayChips);
  // Price area from y 19 to 419 over the day's range 9 to 11.
  side.priceArea = {70, 19, 600, 419};
  side.dayHigh = 11;
  side.dayLow = 9;
  drawSidePanel(canvas, kColumn, side);
  std::vector<Rect> bars;
  for (const CanvasCall& call : canvas.callsOf(Kind::FillRect))
    if (call.color == chartPalette().rise) bars.push_back(call.rect);
  ASSERT_EQ(bars.size(), 2u);
  // 10.00 is half the range, y 219; the bar is 2 pixels high and 272 wide.
  EXPECT_EQ(bars[0], (Rect{kColumn.left + 2, 219, kColumn.left + 2 + 272, 221}));  // 10.00 at mid height
  // 10.5 maps to 419 − 400 * 1.5 / 2 = 119.
  EXPECT_EQ(bars[1].top, 119);

  canvas.clear();
  // With high equal to low there is no scale, and only the background fill remains.
  side.dayHigh = side.dayLow;  // no scale: the frame and header alone
  drawSidePanel(canvas, kColumn, side);
  EXPECT_EQ(canvas.callsOf(Kind::FillRect).size(), 1u);
}

}  // namespace
}  // namespace ostrel
