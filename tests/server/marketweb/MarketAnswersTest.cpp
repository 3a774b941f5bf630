// The web answers computed from a generated market: the ranking records against the
// quote table, the pools against the formula run by itself, the control lines, the
// diagnosis, and a new answer once the data changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "formula/FormulaEngine.h"
#include "formula/FormulaSetSource.h"
#include "market/DataFile.h"
#include "market/MarketTime.h"
#include "server/analysis/ControlIndex.h"
#include "server/analysis/Rankings.h"
#include "server/analysis/TechnicalPools.h"
#include "server/handlers/LiveQuoteRows.h"
#include "server/marketweb/MarketEndpoints.h"
#include "support/DemoMarketFolder.h"

namespace ostrel {
namespace {

// After the close of the generated day: every file is served whole.
const std::int64_t kNow = testing::afterDemoClose();
// The formula set from the source tree; the endpoints and the pool check below read the same one.
const std::string kFormulaDir = OSTREL_SOURCE_DIR "/data/formulas";

class MarketAnswersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One demo market for the whole suite, generated as of kNow, after the close.
    market_ = std::make_unique<testing::DemoMarketFolder>("market-answers", DemoOptions{160, 1, kNow});
    ASSERT_TRUE(market_->generated());
    dir_ = market_->dir();
  }
  static void TearDownTestSuite() { market_.reset(); }

  // Builds a WebRequest from a relative path. The part before '?' becomes the path with a leading
  // '/', and each '&'-separated pair becomes a parameter, with an empty value when it has no '='.
  WebReply get(const std::string& path) {
    WebRequest request;
    const auto q = path.find('?');
    request.path = "/" + path.substr(0, q);
    if (q != std::string::npos) {
      std::istringstream query(path.substr(q + 1));
      for (std::string pair; std::getline(query, pair, '&');) {
        const auto eq = pair.find('=');
        request.params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
      }
    }
    return registry_.answer(request);
  }

  // Each test gets a fresh registry with the endpoints installed over the generated folder and a
  // clock fixed at kNow.
  void SetUp() override { installMarketEndpoints(registry_, DataTree(dir_), fixedClock(kNow), kFormulaDir); }

  static std::unique_ptr<testing::DemoMarketFolder> market_;
  static std::string dir_;
  WebRegistry registry_;
};
std::unique_ptr<testing::DemoMarketFolder> MarketAnswersTest::market_;
std::string MarketAnswersTest::dir_;

// Reads a value of type T at a byte offset of a reply body; memcpy avoids an unaligned read.
template <class T>
T at(const std::string& body, std::size_t offset) {
  T v;
  std::memcpy(&v, body.data() + offset, sizeof v);
  return v;
}

TEST_F(MarketAnswersTest, EveryListHasItsRecordSizeAndFiftyOfEachDirection) {
  const struct {
    int type;
    std::size_t size;
    std::size_t directionAt;
  } lists[] = {{1, 60, 58}, {3, 62, 60}, {5, 54, 52}, {7, 58, 56}, {9, 58, 56}, {11, 58, 56}};
  for (const auto& list : lists) {
    const WebReply reply = get("Ostrel/live/live.php?type=" + std::to_string(list.type));
    ASSERT_EQ(reply.status, 200) << list.type;
    ASSERT_EQ(reply.body.size() % list.size, 0u) << list.type;
    const std::size_t n = reply.body.size() / list.size;
    ASSERT_GT(n, 0u) << list.type;
    int tops = 0, bottoms = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::int16_t direction = at<std::int16_t>(reply.body, i * list.size + list.directionAt);
      ASSERT_TRUE(direction == 1 || direction == -1) << list.type;
      (direction == 1 ? tops : bottoms) += 1;
      // A top after any bottom fails here, so every +1 record must come before every -1 record.
      EXPECT_TRUE(direction == 1 ? bottoms == 0 : true) << "tops come first, type " << list.type;
    }
    EXPECT_LE(tops, 50);
    EXPECT_LE(bottoms, 50);
    // Type 1 may hold fewer than fifty tops; each other type must hold exactly fifty.
    if (list.type != 1) EXPECT_EQ(tops, 50) << list.type;
  }
  EXPECT_EQ(get("Ostrel/live/live.php?type=2").status, 404);
  EXPECT_EQ(get("Ostrel/live/live.php").status, 404);
}

TEST_F(MarketAnswersTest, GainersAreTheLargestChangesOfTheQuoteTableAndLosersTheSmallest) {
  auto table = readQuoteTableFile(DataTree(dir_).quoteTablePath());
  ASSERT_TRUE(table);
  std::vector<std::pair<double, StockId>> changes;
  // Expected ranking: A shares that traded and have a last and a previous close, ranked by percent
  // change. For example, a previous close of 10 and a last of 11 give 10. Ties go to the smaller
  // id in both orders.
  for (const QuoteTableRow& row : table->rows)
    if (isAShare(row.id) && row.last > 0 && row.volume > 0 && row.previousClose > 0)
      changes.emplace_back((static_cast<double>(row.last) - row.previousClose) / row.previousClose * 100.0, row.id);
  ASSERT_GE(changes.size(), 100u);
  auto descending = changes;
  std::sort(descending.begin(), descending.end(),
            [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  auto ascending = changes;
  std::sort(ascending.begin(), ascending.end(),
            [](auto& a, auto& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; });

  const std::string body = get("Ostrel/live/live.php?type=3").body;
  // One hundred records of 62 bytes: fifty gainers, then fifty losers.
  ASSERT_EQ(body.size(), 100u * 62);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(at<std::uint32_t>(body, i * 62), descending[i].second) << i;
    // Each record starts with the id and holds the percent change as a float at byte 56.
    EXPECT_FLOAT_EQ(at<float>(body, i * 62 + 56), static_cast<float>(descending[i].first)) << i;
    EXPECT_EQ(at<std::uint32_t>(body, (50 + i) * 62), ascending[i].second) << i;
  }
  // The head: market letters, code and name as NUL-terminated texts.
  const StockId first = at<std::uint32_t>(body, 0);
  EXPECT_EQ(at<std::uint16_t>(body, 4), marketLetters(first));
  EXPECT_EQ(std::string(body.data() + 6), codeText(first));
  EXPECT_FALSE(std::string(body.data() + 16).empty());
}

// For each of the eight pools, the pool's formula is looked up by name, bound and rerun over each
// listed stock's daily bars. The pool's screen line must be non-zero and valid on the listed date.
TEST_F(MarketAnswersTest, EveryPoolStockShowsTheFormulasSignalOnItsDate) {
  auto set = loadFormulaSet(kFormulaDir);
  ASSERT_TRUE(set);
  FormulaEngine engine;
  MarketSnapshots snapshots(DataTree(dir_), fixedClock(kNow));
  const auto market = snapshots.current();
  ASSERT_TRUE(market);
  std::size_t listed = 0;
  for (int id = 1; id <= 8; ++id) {
    const PoolDefinition* pool = poolDefinition(id);
    ASSERT_TRUE(pool);
    const FormulaDefinition* formula = nullptr;
    for (const auto& group : set->groups)
      for (const auto& d : group.formulas)
        if (d.name == pool->formula) formula = &d;
    ASSERT_TRUE(formula) << id;
    auto instance = engine.create(nullptr);
    ASSERT_TRUE(instance->bind(*formula));
    const int line = findScreenLine(instance->lines(), pool->line);
    ASSERT_GE(line, 0) << id;
    const std::u16string kind = instance->lines()[line].kind;
    EXPECT_TRUE(kind == u"DRAWICON" || kind == u"DRAWTEXT") << "pool " << id << " marks its signal with a drawn sign";

    const WebReply reply = get("ostrel/stockpool/pool_for_tech.php?id=" + std::to_string(id) + "&u=demo");
    ASSERT_EQ(reply.status, 200) << id;
    std::istringstream lines(reply.body);
    // Dates are compared as YYYY-MM-DD text, which sorts like the dates; "9999" sorts after any of
    // them, so the first line passes.
    std::string previousDate = "9999";
    for (std::string text; std::getline(lines, text);) {
      std::vector<std::string> f;
      std::istringstream fields(text);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      ASSERT_EQ(f.size(), 4u) << text;
      EXPECT_LE(f[3], previousDate) << "newest signal first";
      previousDate = f[3];
      // The first field is the id in decimal, the second its code, and the fourth the date of the
      // signal.
      const StockId stock = static_cast<StockId>(std::stoul(f[0]));
      EXPECT_EQ(codeText(stock), f[1]);
      const MarketStock* s = market->find(stock);
      ASSERT_TRUE(s);
      std::vector<KBar> bars = s->bars();
      FormulaData data;
      data.bars = &bars;
      data.stock = stock;
      instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
      // A single instance serves every stock, so its data is reset and invalidated before each
      // compute.
      instance->invalidate();
      ASSERT_TRUE(instance->compute());
      const Series values = instance->lines()[line].values.front().asSeries();
      bool signalled = false;
      // Only the last five bars are searched; a listed date older than that leaves signalled
      // false.
      for (std::size_t b = bars.size() >= 5 ? bars.size() - 5 : 0; b < bars.size(); ++b) {
        const std::tm t = marketTime(bars[b].time);
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
        if (date == f[3]) signalled = values.data[b] != 0 && values.data[b] != INVALID;
      }
      EXPECT_TRUE(signalled) << "pool " << id << " " << text;
      ++listed;
    }
  }
  EXPECT_GT(listed, 0u) << "the market gives at least one signal somewhere";
  // The duo and kong pages repeat pools 1 and 2; there is no pool 9.
  EXPECT_EQ(get("ostrel/stockpool/pool_for_duo.php?u=demo").body, get("ostrel/stockpool/pool_for_tech.php?id=1").body);
  EXPECT_EQ(get("ostrel/stockpool/pool_for_kong.php?u=demo").body, get("ostrel/stockpool/pool_for_tech.php?id=2").body);
  EXPECT_EQ(get("ostrel/stockpool/pool_for_tech.php?id=9").status, 404);
}

TEST_F(MarketAnswersTest, ControlIndexIsTheUpDayVolumeShareAndItsLinesHaveSixFields) {
  std::vector<KBar> bars;
  for (int i = 0; i < 21; ++i) {
    const float close = i % 2 == 0 ? 10.0f : 11.0f;  // odd days rise, even days fall
    bars.push_back(KBar{i * 86400, close, close, close, close, static_cast<float>(i % 2 == 0 ? 100 : 300), 0});
  }
  // The 21 bars give twenty changes: the rises carry 3000 of volume and the falls 1000, so 3000 /
  // 4000 = 75 percent.
  EXPECT_FLOAT_EQ(*controlIndex(bars), 75.0f);  // 10 rising days of 300 against 10 falling of 100
  EXPECT_FALSE(controlIndex(bars, 1)) << "fewer than 21 bars";

  // The top list and the added list are each fifty lines of six comma fields, numbered in order
  // from 1, with a degree from 1 to 4 in the fifth field.
  for (const char* path : {"Ostrel/kp/kpd_top.php?type=1", "Ostrel/kp/kpd_add.php?type=1"}) {
    const std::string body = get(path).body;
    std::istringstream lines(body);
    int rank = 0;
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
      ASSERT_EQ(f.size(), 6u) << line;
      EXPECT_EQ(f[0], std::to_string(++rank));
      const int degree = std::stoi(f[4]);
      EXPECT_TRUE(degree >= 1 && degree <= 4) << line;
    }
    EXPECT_EQ(rank, 50) << path;
  }
  EXPECT_EQ(get("Ostrel/kp/kpd_top.php?type=2").status, 404);
}

TEST_F(MarketAnswersTest, DiagnosisIsTextForAStockAndEmptyForAnUnknownCode) {
  for (int type = 1; type <= 3; ++type) {
    const WebReply reply = get("ostrel/live/stock_trend.php?type=" + std::to_string(type) + "&code=600000");
    // Each of the three types answers 600000 with text holding a Chinese full stop.
    EXPECT_NE(reply.body.find("。"), std::string::npos) << type << ": " << reply.body;
  }
  // An unknown code, an empty code and an unknown type all give an empty body.
  EXPECT_EQ(get("ostrel/live/stock_trend.php?type=1&code=699999").body, "");
  EXPECT_EQ(get("ostrel/live/stock_trend.php?type=1&code=").body, "");
  EXPECT_EQ(get("ostrel/live/stock_trend.php?type=7&code=600000").body, "");
}

// Edits the stored quote table in place and asks again; the endpoint must read the new file rather
// than keep its earlier answer.
TEST_F(MarketAnswersTest, ANewQuoteTableChangesTheAnswer) {
  const std::string before = get("Ostrel/live/live.php?type=3").body;
  const std::string path = DataTree(dir_).quoteTablePath();
  auto bytes = readWholeFile(path);
  ASSERT_TRUE(bytes);
  const std::vector<std::uint8_t> original = *bytes;
  // The last A share of the table now doubles: it leads the gainers.
  auto table = parseQuoteTableFile(*bytes);
  ASSERT_TRUE(table);
  std::size_t row = table->rows.size();
  // Steps back from the end until row is the index of the last A share.
  while (row-- > 0 && !isAShare(table->rows[row].id)) {
  }
  // Byte position of that row's last price. This relies on the file being an 8-byte head followed
  // by rows laid out as QuoteTableRow.
  const std::size_t offset = 8 + row * sizeof(QuoteTableRow) + offsetof(QuoteTableRow, last);
  // Twice the previous close is a rise of 100 percent.
  const float doubled = table->rows[row].previousClose * 2;
  std::memcpy(bytes->data() + offset, &doubled, sizeof doubled);
  ASSERT_TRUE(writeWholeFile(path, bytes->data(), bytes->size()));
  const std::string after = get("Ostrel/live/live.php?type=3").body;
  // The original bytes are written back before the checks, so a failing check still leaves the
  // file as the other tests expect it.
  writeWholeFile(path, original.data(), original.size());
  EXPECT_NE(after, before);
  EXPECT_EQ(at<std::uint32_t>(after, 0), table->rows[row].id);
}

}  // namespace
}  // namespace ostrel
