// The quote table over a small snapshot: which stocks each category lists, the cells and
// colours of a row, the orders and what a refill keeps, the input and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/TextCodec.h"
#include "views/common/ChartSettings.h"
#include "views/table/QuoteTableRenderers.h"
#include "views/table/QuoteTableView.h"
#include "gfx/RecordingCanvas.h"

namespace ostrel {
namespace {

constexpr Color kGrey{230, 230, 230};
constexpr Color kRed{255, 60, 60};
constexpr Color kGreen{0, 200, 0};

QuoteTableRow quote(StockId id, float previous, float last, float open = 0, float high = 0, float low = 0,
                    float volume = 0, float amount = 0) {
  return QuoteTableRow{0, id, last, volume, amount, previous, open, high, low};
}

// Counts every call, so that a test sees what a paint reads.
class FakeQuoteSource : public QuoteTableSource {
 public:
  void forEachQuote(const std::function<void(const QuoteTableRow&)>& visit) const override {
    ++calls;
    for (const auto& [id, row] : rows) visit(row);
  }
  std::optional<QuoteTableRow> quoteOf(StockId id) const override {
    ++calls;
    auto it = rows.find(id);
    return it == rows.end() ? std::nullopt : std::optional(it->second);
  }
  std::string nameOf(StockId id) const override {
    ++calls;
    return utf8ToGbk("股" + codeText(id));
  }
  std::vector<StockId> userStocks() const override {
    ++calls;
    return users;
  }
  std::vector<StockId> blockMembers(std::int32_t block) const override {
    ++calls;
    return block == 7 ? members : std::vector<StockId>{};
  }
  void add(const QuoteTableRow& row) { rows[row.id] = row; }

  std::map<StockId, QuoteTableRow> rows;
  std::vector<StockId> users;
  std::vector<StockId> members;
  mutable int calls = 0;
};

class RecordingHost : public QuoteTableHost {
 public:
  void requestRepaint() override { ++repaints; }
  void notifyFrame(int code, std::uint32_t first, std::uint32_t second) override { sent.push_back({code, first, second}); }
  void setBrowseList(std::vector<StockId> ids) override { browse = std::move(ids); }
  void showContextMenu(const QuoteMenu& m) override { menu = m; }
  int repaints = 0;
  std::vector<std::tuple<int, std::uint32_t, std::uint32_t>> sent;
  std::vector<StockId> browse;
  std::optional<QuoteMenu> menu;
};

TEST(QuoteCategory, EachCategoryListsItsCodes) {
  struct Case {
    StockId id;
    std::vector<int> categories;
  };
  const Case cases[] = {
      {0x600000, {kCategoryShanghaiA, kCategoryAllA}},
      {0x1A0001, {kCategoryShanghaiIndex}},  // the composite, not a Shanghai A share
      {0x000300, {kCategoryShanghaiIndex}},
      {0x1000001, {kCategoryShenzhenA, kCategoryAllA}},
      {0x1002001, {kCategoryShenzhenA, kCategorySme, kCategoryAllA}},
      {0x1300001, {kCategoryChiNext, kCategoryAllA}},
      {0x1399001, {kCategoryShenzhenIndex}},
      {0x1200011, {}},  // a Shenzhen B share is in none of them
      {0x900901, {}},
      {0x2000001, {}},  // the third market
  };
  for (const Case& c : cases)
    for (int category = kCategoryShanghaiA; category <= kCategoryAllA; ++category)
      EXPECT_EQ(categoryShows(category, c.id),
                std::find(c.categories.begin(), c.categories.end(), category) != c.categories.end())
          << codeText(c.id) << " in category " << category;
}

TEST(QuoteRowFormat, PricesChangesAndColours) {
  const QuoteCells up = formatQuoteRow(quote(0x600000, 10.0f, 11.0f, 10.0f, 11.5f, 9.5f, 10000, 10.001f), "");
  EXPECT_EQ(up[kColumnCode].text, "600000");
  EXPECT_EQ(up[kColumnChangePercent].text, "10.00");
  EXPECT_EQ(up[kColumnChangePercent].color, kRed);
  EXPECT_EQ(up[kColumnChange].text, "1.00");
  EXPECT_EQ(up[kColumnAmplitude].text, "20.00");
  EXPECT_EQ(up[kColumnAmplitude].color, kGrey);
  EXPECT_EQ(up[kColumnOpen].color, kGrey);  // opened at the previous close
  EXPECT_EQ(up[kColumnHigh].color, kRed);
  EXPECT_EQ(up[kColumnLow].color, kGreen);
  // The large-number borders: 10000 itself stays whole, just above 10000 yuan takes 万.
  EXPECT_EQ(up[kColumnVolume].text, "10000");
  EXPECT_EQ(up[kColumnAmount].text, "1.00万");

  const QuoteCells down = formatQuoteRow(quote(0x600000, 10.0f, 9.0f, 9.5f, 9.8f, 8.9f, 250000000, 0), "");
  EXPECT_EQ(down[kColumnChangePercent].text, "-10.00");
  EXPECT_EQ(down[kColumnLast].color, kGreen);
  EXPECT_EQ(down[kColumnVolume].text, "2.50亿");
  EXPECT_EQ(down[kColumnAmount].text, "-");
}

TEST(QuoteRowFormat, NoTradeTodayShowsGreyDashesButThePreviousClose) {
  const QuoteCells cells = formatQuoteRow(quote(0x600000, 12.5f, 0), utf8ToGbk("浦发银行"));
  EXPECT_EQ(cells[kColumnName].text, "浦发银行");
  for (int column : {kColumnChangePercent, kColumnLast, kColumnChange, kColumnAmplitude, kColumnOpen, kColumnHigh,
                     kColumnLow}) {
    EXPECT_EQ(cells[column].text, "-") << column;
    EXPECT_EQ(cells[column].color, kGrey) << column;
  }
  EXPECT_EQ(cells[kColumnPreviousClose].text, "12.50");
}

class QuoteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChartSettings::destroy();
    source_.add(quote(0x600000, 10, 10.5f));  // +5%
    source_.add(quote(0x600004, 10, 9.0f));   // -10%
    source_.add(quote(0x600006, 10, 0));      // no trade today
    source_.add(quote(0x600008, 10, 11.0f));  // +10%
    source_.add(quote(0x600009, 0, 0));       // newly listed: never shown
    source_.add(quote(0x1000001, 20, 21.0f));
    view_.resize({0, 0, 900, kQuoteHeaderHeight + 3 * kQuoteRowHeight});
  }
  void TearDown() override { ChartSettings::destroy(); }
  const QuoteTableModel& model() const { return view_.model(); }
  QuoteTableController& input() { return view_.input(); }
  Point headerPoint(int column) const {
    for (const ColumnPlace& place : model().columns())
      if (place.column == column) return {place.header.left + 2, place.header.top + 2};
    return {-1, -1};
  }
  Point rowPoint(int row) const { return {50, model().rowRect(row).top + 2}; }

  FakeQuoteSource source_;
  RecordingHost host_;
  QuoteTableView view_{&source_, &host_};
};

TEST_F(QuoteTableTest, CategoriesFollowTheSnapshotUserListAndBlockOrders) {
  input().showCategory({kCategoryShanghaiA});
  EXPECT_EQ(model().rowIds(), (std::vector<StockId>{0x600000, 0x600004, 0x600006, 0x600008}));

  // The user's list keeps its own order and drops what the snapshot lacks or never traded.
  source_.users = {0x600008, 0x601111, 0x600009, 0x600000};
  input().showCategory({kCategoryUser});
  EXPECT_EQ(model().rowIds(), (std::vector<StockId>{0x600008, 0x600000}));

  source_.members = {0x1000001, 0x600004};
  input().showCategory({kCategoryBlock, 7});
  EXPECT_EQ(model().rowIds(), (std::vector<StockId>{0x600004, 0x1000001}));
}

TEST_F(QuoteTableTest, HeaderClicksSortAndReverseAndARefillKeepsSortSelectionAndTop) {
  input().showCategory({kCategoryShanghaiA});
  input().leftButtonDown({headerPoint(kColumnChangePercent), {}});
  EXPECT_EQ(model().sortColumn, kColumnChangePercent);
  // Descending first; the stock without a trade sorts last either way.
  EXPECT_EQ(model().rowIds(), (std::vector<StockId>{0x600008, 0x600000, 0x600004, 0x600006}));
  input().leftButtonDown({headerPoint(kColumnChangePercent), {}});
  EXPECT_EQ(model().rowIds(), (std::vector<StockId>{0x600004, 0x600000, 0x600008, 0x600006}));

  // Select the third row and scroll it to the top; a new snapshot moves it.
  input().leftButtonDown({rowPoint(2), {}});
  EXPECT_EQ(model().idAt(model().selected), 0x600008u);
  input().mouseWheel(-kWheelNotch);
  EXPECT_EQ(model().topRow, 1);
  const StockId top = model().idAt(model().topRow);
  source_.add(quote(0x600001, 10, 9.5f));  // -5%: lands between
  source_.add(quote(0x600002, 10, 8.0f));  // -20%: lands first
  input().refresh();
  EXPECT_EQ(model().rowIds(),
            (std::vector<StockId>{0x600002, 0x600004, 0x600001, 0x600000, 0x600008, 0x600006}));
  EXPECT_EQ(model().idAt(model().selected), 0x600008u);
  EXPECT_EQ(model().idAt(model().topRow), top);

  // The "▼" column goes back to the snapshot's order.
  input().leftButtonDown({headerPoint(kColumnMark), {}});
  EXPECT_EQ(model().idAt(0), 0x600000u);
}

// A ranking opens on its leader; a new leader after a refill shows in the first row.
TEST_F(QuoteTableTest, ARankingOpensAtItsTopAndStaysThereThroughARefill) {
  input().showCategory({kCategoryShanghaiA});
  input().keyDown(ListKey::End);
  input().showCategory({kCategoryShanghaiA}, kColumnChangePercent, true);
  EXPECT_EQ(model().topRow, 0);
  EXPECT_EQ(model().selected, 0);
  EXPECT_EQ(model().idAt(0), 0x600008u);
  source_.add(quote(0x600002, 10, 15.0f));  // +50%: the new leader
  input().refresh();
  EXPECT_EQ(model().topRow, 0);
  EXPECT_EQ(model().idAt(0), 0x600002u);
  EXPECT_EQ(model().idAt(model().selected), 0x600008u);
}

TEST_F(QuoteTableTest, OpeningRemovingAndMenusGoToTheFrame) {
  source_.users = {0x600008, 0x600000};
  input().showCategory({kCategoryUser});
  input().keyDown(ListKey::Down);
  input().keyDown(ListKey::Enter);
  EXPECT_EQ(host_.browse, (std::vector<StockId>{0x600008, 0x600000}));
  input().keyDown(ListKey::Period);
  ASSERT_EQ(host_.sent.size(), 2u);
  using Sent = std::tuple<int, std::uint32_t, std::uint32_t>;
  EXPECT_EQ(host_.sent[0], (Sent{notification::kOpenStock, 0x600000, 0}));
  // A menu command runs in the frame with the selected row's stock as its value.
  EXPECT_EQ(host_.sent[1], (Sent{notification::kRunCommand, cmd::kRemoveUserStock, 0x600000}));
  input().rightButtonUp({rowPoint(0), {}});
  ASSERT_TRUE(host_.menu);
  EXPECT_TRUE(host_.menu->userList);

  // Elsewhere "." does nothing and the menu is 207 with the chart choices checked.
  ChartSettings::instance()->setAdjustMode(AdjustMode::Forward);
  input().showCategory({kCategoryShenzhenA});
  input().keyDown(ListKey::Period);
  input().leftDoubleClick({rowPoint(0), {}});
  EXPECT_EQ(host_.browse, (std::vector<StockId>{0x1000001}));
  EXPECT_EQ(host_.sent.back(), (Sent{notification::kOpenStock, 0x1000001, 0}));
  input().rightButtonUp({rowPoint(0), {}});
  EXPECT_FALSE(host_.menu->userList);
  EXPECT_EQ(host_.menu->checks.adjustCommand, 4012);
  EXPECT_EQ(host_.menu->checks.paneCountCommand, 4149 + 2);

  // Every category hands the frame its rows in their shown order with the row opened.
  input().showCategory({kCategoryShanghaiA});
  input().leftButtonDown({headerPoint(kColumnCode), {}});
  input().leftButtonDown({headerPoint(kColumnCode), {}});  // codes downwards
  input().leftDoubleClick({rowPoint(1), {}});
  EXPECT_EQ(host_.browse, (std::vector<StockId>{0x600008, 0x600006, 0x600004, 0x600000}));
  EXPECT_EQ(host_.sent.back(), (Sent{notification::kOpenStock, 0x600006, 0}));
}

TEST_F(QuoteTableTest, DrawsOnlyTheVisibleRowsAndFormatsNoOthers) {
  for (StockId id = 0x601000; id < 0x601000 + 0x100; ++id) source_.add(quote(id, 10, 10.1f));
  input().showCategory({kCategoryShanghaiA});
  input().keyDown(ListKey::PageDown);
  RecordingCanvas canvas;
  view_.paint(canvas);
  std::vector<std::string> codes;
  for (const CanvasCall& call : canvas.callsOf(CanvasCall::Kind::Text))
    if (call.color == Color{239, 248, 169}) codes.push_back(call.text);
  // Three full rows and the part of a fourth below them, from the new top row.
  EXPECT_EQ(codes, (std::vector<std::string>{"600004", "600006", "600008", "601000"}));
  EXPECT_EQ(model().formattedCells(model().rowCount() - 1), nullptr);
  EXPECT_EQ(canvas.callsOf(CanvasCall::Kind::FillRect).size(), 3u);  // client, header, selection
}

TEST_F(QuoteTableTest, APaintReadsNoSourceAndChangesNothing) {
  for (StockId id = 0x601000; id < 0x601000 + 0x20; ++id) source_.add(quote(id, 10, 10.1f));
  input().showCategory({kCategoryShanghaiA});
  input().leftButtonDown({headerPoint(kColumnChangePercent), {}});
  input().keyDown(ListKey::Down);
  const int calls = source_.calls;
  const std::vector<StockId> rows = model().rowIds();
  const int selected = model().selected, top = model().topRow;
  RecordingCanvas first, second;
  view_.paint(first);
  view_.paint(second);
  EXPECT_EQ(source_.calls, calls);
  EXPECT_EQ(first.describe(), second.describe());
  EXPECT_EQ(model().rowIds(), rows);
  EXPECT_EQ(model().selected, selected);
  EXPECT_EQ(model().topRow, top);
}

}  // namespace
}  // namespace ostrel
