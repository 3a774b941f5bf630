/*
 * Generates one demo market into a scratch directory for the whole suite, then reads the files
 * back through the client's loaders to check that they agree with each other. The list from
 * demo::makeUniverse with the same count and seed serves as the expected set of stocks, indices
 * and members. Checks cover the code list, daily limits, ex-rights adjustment, five-minute bars
 * against their days, indices against their members, today's ticks against the day and the quote
 * table, and the raw layout of the status and finance files. A separate suite checks that
 * generation is repeatable, that an existing market is left alone and that failure gives a reason.
 */
#include "server/demo/DemoMarket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "market/BarSeries.h"
#include "market/BlockManager.h"
#include "market/CodeList.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "market/ExRightsManager.h"
#include "market/FinanceManager.h"
#include "market/MarketTime.h"
#include "market/PriceAdjustment.h"
#include "market/QuoteTable.h"
#include "platform/TextCodec.h"
#include "server/demo/PriceModel.h"
#include "server/demo/StockUniverse.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr int kStocks = 200;
constexpr std::uint64_t kSeed = 7;
// Wednesday 9 December 2026, 16:00 market time: the day's session is complete.
const std::int64_t kNow = marketMidnight(2026, 12, 9) + 16 * 3600;

// The process id keeps concurrent runs apart; the name separates the shared market from the
// per-test ones.
fs::path scratchDir(const std::string& name) {
  return fs::temp_directory_path() / ("ostrel-demo-" + name + "-" + std::to_string(getpid()));
}

std::vector<KBar> loadBars(SeriesKind kind, const std::string& path, StockId id) {
  BarSeries series(kind, id);
  series.load(path, id);
  return series.bars();
}

struct TickFile {
  QuoteSnapshot snapshot{};
  std::vector<TickRecord> ticks;
};

// The file is one QuoteSnapshot followed by TickRecords until readRecord fails. A missing or short
// file gives an empty result, which the tick-count assertion then catches.
TickFile loadTicks(const DataTree& tree, StockId id) {
  TickFile file;
  const auto bytes = readWholeFile(tree.tickFile(id));
  if (!bytes || bytes->size() < sizeof(QuoteSnapshot)) return file;
  std::memcpy(&file.snapshot, bytes->data(), sizeof file.snapshot);
  for (std::size_t offset = sizeof(QuoteSnapshot);; offset += sizeof(TickRecord)) {
    auto tick = readRecord<TickRecord>(bytes->data(), bytes->size(), offset);
    if (!tick) break;
    file.ticks.push_back(*tick);
  }
  return file;
}

// rfind(prefix, 0) == 0 is a prefix test, so only names beginning with "ST" or "*ST" count.
bool specialTreatment(const std::string& utf8Name) { return utf8Name.rfind("ST", 0) == 0 || utf8Name.rfind("*ST", 0) == 0; }

// One market generated for the whole suite; the tests read its files back through the
// client's own classes.
class DemoMarketTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // These are raw pointers set here and freed in TearDownTestSuite, so they live exactly as long
    // as the suite.
    dir_ = new fs::path(scratchDir("market"));
    fs::remove_all(*dir_);
    std::string error;
    ASSERT_TRUE(generateDemoMarket(DataTree(dir_->string()), DemoOptions{kStocks, kSeed, kNow}, &error)) << error;
    universe_ = new demo::Universe(demo::makeUniverse(kStocks, kSeed));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
    delete universe_;
  }
  static DataTree tree() { return DataTree(dir_->string()); }

  // Only stocks for which eventsOf reports events get an entry, so a missing key means no
  // ex-rights events.
  static std::map<StockId, std::vector<ExRightsRecord>> events() {
    ExRightsManager manager;
    EXPECT_TRUE(manager.load(tree().exRightsPath()));
    std::map<StockId, std::vector<ExRightsRecord>> all;
    for (const auto& stock : universe_->stocks) {
      std::vector<ExRightsRecord> list;
      if (manager.eventsOf(stock.id, list)) all[stock.id] = list;
    }
    return all;
  }

  static fs::path* dir_;
  static demo::Universe* universe_;
};

fs::path* DemoMarketTest::dir_ = nullptr;
demo::Universe* DemoMarketTest::universe_ = nullptr;

TEST_F(DemoMarketTest, CodeListHoldsBoardsNamesAndIndices) {
  CodeList list(nullptr);
  ASSERT_TRUE(list.load(tree().codeListPath()));
  // Every stock and every index appears in the code list.
  EXPECT_EQ(list.count(), kStocks + static_cast<int>(universe_->indices.size()));
  int special = 0, shanghai = 0, chiNext = 0, smallMedium = 0, thirdMarket = 0;
  for (int i = 0; i < list.count(); ++i) {
    const StockId id = list.idAt(i);
    const std::string gbk = list.nameOf(id);
    const std::string name = gbkToUtf8(gbk);
    // Each name must be 4 to 10 GBK bytes and convert without a '?', that is, with no replaced
    // characters.
    EXPECT_LE(gbk.size(), 10u) << name;
    EXPECT_GE(gbk.size(), 4u) << name;
    EXPECT_EQ(name.find('?'), std::string::npos) << name;
    if (specialTreatment(name)) ++special;
    const std::string code = list.codeOf(id);
    // Indices count towards special names but are skipped for the board counts below.
    if (list.isIndex(id)) continue;
    if (marketOf(id) == Market::SB) ++thirdMarket;
    if (marketOf(id) == Market::SH && code.rfind("60", 0) == 0) ++shanghai;
    if (marketOf(id) == Market::SZ && code.rfind("30", 0) == 0) ++chiNext;
    if (marketOf(id) == Market::SZ && code.rfind("002", 0) == 0) ++smallMedium;
  }
  EXPECT_GT(special, 0);
  EXPECT_GT(shanghai, kStocks / 4);
  EXPECT_GT(chiNext, 0);
  EXPECT_GT(smallMedium, 0);
  EXPECT_GT(thirdMarket, 0);
  EXPECT_EQ(gbkToUtf8(list.nameOf(0x1A0001)), "上证指数");
  EXPECT_EQ(gbkToUtf8(list.nameOf(0x1399001)), "深证成指");
  EXPECT_NE(list.idOfCode("600000"), 0u);
  for (const char* code : {"1A0002", "1A0003", "000016", "000300", "1B0007", "399004", "399005", "399006",
                           "399106", "399107", "399108", "399300"})
    EXPECT_NE(list.idOfCode(code), 0u) << code;
}

TEST_F(DemoMarketTest, DailyBarsAreWellFormedAndRespectTheLimits) {
  const auto allEvents = events();
  for (const auto& stock : universe_->stocks) {
    const auto bars = loadBars(SeriesKind::Day, tree().dayFile(stock.id), stock.id);
    // Over 800 daily bars spanning more than three years per stock.
    ASSERT_GT(bars.size(), 800u) << codeText(stock.id);
    EXPECT_GT(bars.back().time - bars.front().time, 3 * 365 * 86400);
    const auto found = allEvents.find(stock.id);
    std::size_t nextEvent = 0;
    const double limit = specialTreatment(stock.name) ? 0.05 : 0.10;
    const double tick = demo::priceTick(stock);
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const KBar& bar = bars[i];
      const std::tm tm = marketTime(bar.time);
      // Every daily bar is stamped at market midnight on a weekday.
      ASSERT_TRUE(tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_wday >= 1 && tm.tm_wday <= 5);
      ASSERT_GE(bar.high, std::max(bar.open, bar.close));
      ASSERT_LE(bar.low, std::min(bar.open, bar.close));
      ASSERT_GT(bar.low, 0.0f);
      ASSERT_GT(bar.volume, 0.0f);
      if (i == 0) continue;
      ASSERT_GT(bar.time, bars[i - 1].time);
      double reference = bars[i - 1].close;
      // Events are consumed in order as their dates are met, so each stock's list must be sorted
      // by date and every date must match a bar; the check after the loop confirms none is left.
      if (found != allEvents.end() && nextEvent < found->second.size() && found->second[nextEvent].date == bar.time)
        reference = demo::exRightsReference(reference, found->second[nextEvent++], tick);
      // Limit prices round to the price step; the stored prices are 32-bit floats.
      const double slack = tick / 2 + reference * 1e-5;
      const double up = reference * (1 + limit) + slack;
      const double down = reference * (1 - limit) - slack;
      ASSERT_LE(bar.high, up) << codeText(stock.id) << " " << dateKey(bar.time);
      ASSERT_GE(bar.low, down) << codeText(stock.id) << " " << dateKey(bar.time);
    }
    if (found != allEvents.end()) {
      EXPECT_EQ(nextEvent, found->second.size()) << "an event without its bar";
    }
  }
}

TEST_F(DemoMarketTest, AdjustmentRemovesTheExRightsGaps) {
  const auto allEvents = events();
  ASSERT_GT(allEvents.size(), static_cast<std::size_t>(kStocks / 3));
  const GapRule noGapRule{std::numeric_limits<std::int64_t>::max(), 1.0f};
  int bonusIssues = 0, rightsIssues = 0, jumpsRemoved = 0;
  for (const auto& [id, list] : allEvents) {
    const auto bars = loadBars(SeriesKind::Day, tree().dayFile(id), id);
    const auto adjusted = adjustForward(bars, list, noGapRule);
    ASSERT_EQ(adjusted.size(), bars.size());
    for (const auto& event : list) {
      // The bool comparison adds 0 or 1 per event.
      bonusIssues += event.bonusShares > kPresentThreshold;
      rightsIssues += event.rightsShares > kPresentThreshold;
      const auto at = std::find_if(bars.begin(), bars.end(), [&](const KBar& b) { return b.time == event.date; });
      ASSERT_NE(at, bars.end());
      const std::size_t i = static_cast<std::size_t>(at - bars.begin());
      ASSERT_GT(i, 0u);
      // Traded prices drop by the event's factor; adjusted ones move like any other day.
      const double factor = adjustmentFactor(bars[i - 1].close, event);
      const double traded = bars[i].close / bars[i - 1].close;
      const double smooth = adjusted[i].close / adjusted[i - 1].close;
      // The 0.105 bound is the 10% limit plus slack.
      EXPECT_LE(std::fabs(smooth - 1.0), 0.105);
      EXPECT_NEAR(smooth, traded / factor, 0.003);
      // Counts events whose traded drop was a visible gap of more than 15%.
      if (traded < 0.85) ++jumpsRemoved;
    }
  }
  EXPECT_GT(bonusIssues, 0);
  EXPECT_GT(rightsIssues, 0);
  EXPECT_GT(jumpsRemoved, 0);
}

TEST_F(DemoMarketTest, FiveMinuteBarsAddUpToTheirDays) {
  std::vector<std::pair<StockId, bool>> series;
  for (const auto& stock : universe_->stocks) series.emplace_back(stock.id, false);
  for (const auto& index : universe_->indices) series.emplace_back(index.id, true);
  for (const auto& [id, isIndexSeries] : series) {
    const auto days = loadBars(SeriesKind::Day, tree().dayFile(id), id);
    const auto bars = loadBars(SeriesKind::Min5, tree().min5File(id), id);
    // Each of the last kRecentDays days has exactly 48 five-minute bars.
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(demo::kRecentDays * 48)) << codeText(id);
    for (int d = 0; d < demo::kRecentDays; ++d) {
      // The five-minute days line up with the last kRecentDays daily bars.
      const KBar& day = days[days.size() - demo::kRecentDays + static_cast<std::size_t>(d)];
      double volume = 0, amount = 0;
      float high = 0, low = 1e30f;
      for (int b = 0; b < 48; ++b) {
        const KBar& bar = bars[static_cast<std::size_t>(d * 48 + b)];
        ASSERT_EQ(dateKey(bar.time), dateKey(day.time));
        ASSERT_GE(bar.high, std::max(bar.open, bar.close));
        ASSERT_LE(bar.low, std::min(bar.open, bar.close));
        volume += bar.volume;
        amount += bar.amount;
        high = std::max(high, bar.high);
        low = std::min(low, bar.low);
      }
      const KBar& first = bars[static_cast<std::size_t>(d * 48)];
      const KBar& last = bars[static_cast<std::size_t>(d * 48 + 47)];
      // The first bar ends at 9:35 and the last in the 15:00 hour.
      EXPECT_EQ(marketTime(first.time).tm_hour * 60 + marketTime(first.time).tm_min, 9 * 60 + 35);
      EXPECT_EQ(marketTime(last.time).tm_hour, 15);
      EXPECT_EQ(first.open, day.open);
      EXPECT_EQ(last.close, day.close);
      EXPECT_EQ(high, day.high);
      EXPECT_EQ(low, day.low);
      // Stock volumes must add up exactly; index volumes are sums of floats and get a relative
      // tolerance.
      const double tolerance = isIndexSeries ? 1e-6 : 0.0;
      EXPECT_NEAR(volume, day.volume, day.volume * tolerance) << codeText(id);
      EXPECT_NEAR(amount, day.amount, day.amount * 1e-6) << codeText(id);
    }
  }
}

TEST_F(DemoMarketTest, IndicesAreComputedFromTheirMembers) {
  for (const auto& index : universe_->indices) {
    const auto bars = loadBars(SeriesKind::Day, tree().dayFile(index.id), index.id);
    ASSERT_FALSE(bars.empty());
    std::vector<std::vector<KBar>> members;
    for (std::size_t m : index.members) {
      const StockId id = universe_->stocks[m].id;
      members.push_back(loadBars(SeriesKind::Day, tree().dayFile(id), id));
    }
    if (members.empty()) continue;
    // Member bar d is compared with index bar d, so the test relies on members and index having
    // the same days.
    for (std::size_t d = 1; d < bars.size(); ++d) {
      double volume = 0, lowest = 1e9, highest = -1e9;
      for (const auto& member : members) {
        volume += member[d].volume;
        const double change = member[d].close / member[d - 1].close;
        lowest = std::min(lowest, change);
        highest = std::max(highest, change);
      }
      ASSERT_NEAR(bars[d].volume, volume, volume * 1e-6) << codeText(index.id);
      // Ex-rights days make a member's traded change look lower than its true move.
      const double change = bars[d].close / bars[d - 1].close;
      // An index move may not exceed its best member's move by more than the 11% margin, since an
      // ex-rights day can make that member's traded change understate its true move.
      ASSERT_LE(change, highest * 1.11 + 1e-4) << codeText(index.id) << " " << dateKey(bars[d].time);
      ASSERT_GE(change, lowest - 1e-4) << codeText(index.id) << " " << dateKey(bars[d].time);
    }
  }
}

TEST_F(DemoMarketTest, TodaysTicksMakeTheSessionAndTheQuoteTable) {
  QuoteTable table;
  ASSERT_TRUE(table.load(tree().quoteTablePath()));
  const std::int64_t today = marketMidnight(2026, 12, 9);
  for (const auto& stock : universe_->stocks) {
    const TickFile file = loadTicks(tree(), stock.id);
    // The session runs from 9:15 to 15:00 on a 3-second grid, and volume is cumulative, so it
    // never falls.
    ASSERT_GT(file.ticks.size(), 300u);
    const auto days = loadBars(SeriesKind::Day, tree().dayFile(stock.id), stock.id);
    const KBar& day = days.back();
    EXPECT_EQ(day.time, today);
    EXPECT_EQ(file.ticks.front().time, today + 9 * 3600 + 15 * 60);
    EXPECT_EQ(file.ticks.back().time, today + 15 * 3600);
    float traded = 0;
    for (std::size_t i = 1; i < file.ticks.size(); ++i) {
      const TickRecord& tick = file.ticks[i];
      ASSERT_GT(tick.time, file.ticks[i - 1].time);
      ASSERT_EQ((tick.time - file.ticks[i - 1].time) % 3, 0);
      ASSERT_GE(tick.volume, file.ticks[i - 1].volume);
      if (tick.volume > 0) {  // auction quotes before the match may lie outside the day's range
        ASSERT_LE(tick.last, day.high);
        ASSERT_GE(tick.last, day.low);
      }
      if (tick.volume > 0 && tick.bidPrice > 0) {
        ASSERT_LE(tick.bidPrice, tick.last);
      }
      if (tick.volume > 0 && tick.askPrice > 0) {
        ASSERT_GE(tick.askPrice, tick.last);
      }
      traded = tick.volume;
    }
    // The last cumulative volume equals the day's volume.
    EXPECT_EQ(traded, day.volume);
    EXPECT_EQ(file.snapshot.last, day.close);
    const auto row = table.rowOf(stock.id);
    ASSERT_TRUE(row.has_value());
    // The quote table row matches the last tick in price, volume and time.
    EXPECT_EQ(row->last, file.ticks.back().last);
    EXPECT_EQ(row->volume, file.ticks.back().volume);
    EXPECT_EQ(row->time, file.ticks.back().time);
  }
}

TEST_F(DemoMarketTest, StatusRecordFinanceAndCompanyTexts) {
  const auto status = readWholeFile(tree().indexStatusPath());
  ASSERT_TRUE(status.has_value());
  // The status file has a fixed 700-byte size; the three int32 counts at offset 8 must add up to
  // the number of stocks.
  ASSERT_EQ(status->size(), 700u);
  std::int32_t counts[3];
  std::memcpy(counts, status->data() + 8, sizeof counts);
  EXPECT_EQ(counts[0] + counts[1] + counts[2], kStocks);
  EXPECT_EQ(gbkToUtf8(reinterpret_cast<const char*>(status->data() + 20 + 30)), "上证指数");
  float current;
  std::memcpy(&current, status->data() + 20 + 78, 4);
  EXPECT_GT(current, 100.0f);

  const auto finance = readWholeFile(tree().financePath());
  ASSERT_TRUE(finance.has_value());
  std::uint32_t magic, size;
  std::memcpy(&magic, finance->data() + 8, 4);
  std::memcpy(&size, finance->data() + 12, 4);
  EXPECT_EQ(magic, 0x223FD90Cu);
  ASSERT_EQ(size, 166u);
  // A 16-byte header followed by one 166-byte record per stock.
  ASSERT_EQ(finance->size(), 16u + 166u * kStocks);
  for (std::size_t r = 0; r < static_cast<std::size_t>(kStocks); ++r) {
    const std::uint8_t* record = finance->data() + 16 + r * 166;
    float shares, profit, eps;
    std::int32_t date;
    std::memcpy(&date, record + 14, 4);
    std::memcpy(&shares, record + 18, 4);
    std::memcpy(&profit, record + 134, 4);
    std::memcpy(&eps, record + 146, 4);
    EXPECT_GT(date, 0);
    EXPECT_LT(date, kNow);
    EXPECT_GT(shares, 0.0f);
    // The tolerance is 0.1% of the profit plus 1, so near-zero profits are not held to a relative
    // bound.
    EXPECT_NEAR(eps * shares * 10.0f, profit, std::fabs(profit) * 1e-3 + 1.0f);
  }

  FinanceManager manager;
  ASSERT_TRUE(manager.load(tree().financePath()));
  EXPECT_EQ(manager.size(), static_cast<std::size_t>(kStocks));
  EXPECT_TRUE(manager.recordOf(universe_->stocks.front().id).has_value());

  BlockManager blocks;
  ASSERT_TRUE(blocks.load(tree().blocksPath()));
  const auto data = blocks.data();
  int headings = 0;
  for (const auto& block : data->blocks) headings += isBlockHeading(block.id);
  EXPECT_EQ(headings, 3);  // industries, concepts, regions
  EXPECT_GE(data->members.size(), 2u * kStocks);

  const auto text = readWholeFile(tree().f10File(universe_->stocks.front().id));
  ASSERT_TRUE(text.has_value());
  // The first 8 bytes are skipped before the GBK text is decoded.
  const std::string body = gbkToUtf8(std::string(text->begin() + 8, text->end()));
  for (const char* title : {"☆最新提示☆", "☆公司概况☆", "☆财务分析☆", "☆分红扩股☆"})
    EXPECT_NE(body.find(title), std::string::npos) << title;
}

TEST(DemoMarketFilesTest, SameSeedGivesTheSameFilesAndAnExistingMarketIsKept) {
  // Two generations with the same options must give byte-identical files at every relative path.
  const fs::path first = scratchDir("first"), second = scratchDir("second");
  fs::remove_all(first);
  fs::remove_all(second);
  std::string error;
  ASSERT_TRUE(generateDemoMarket(DataTree(first.string()), DemoOptions{30, 3, kNow}, &error)) << error;
  ASSERT_TRUE(generateDemoMarket(DataTree(second.string()), DemoOptions{30, 3, kNow}, &error)) << error;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(first)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const fs::path twin = second / fs::relative(entry.path(), first);
    ASSERT_EQ(readWholeFile(entry.path().string()), readWholeFile(twin.string())) << twin;
  }
  // More than four files per stock, so the comparison above covered real output.
  EXPECT_GT(files, 30u * 4);

  // A directory that already holds a market is served as it is.
  const auto before = readWholeFile(DataTree(first.string()).codeListPath());
  // A different seed into a directory that already holds a market still succeeds and must leave
  // its code list unchanged.
  ASSERT_TRUE(generateDemoMarket(DataTree(first.string()), DemoOptions{30, 4, kNow}, &error));
  EXPECT_EQ(readWholeFile(DataTree(first.string()).codeListPath()), before);
  // Another seed is another market.
  fs::remove_all(second);
  ASSERT_TRUE(generateDemoMarket(DataTree(second.string()), DemoOptions{30, 4, kNow}, &error));
  EXPECT_NE(readWholeFile(DataTree(second.string()).codeListPath()), before);

  fs::remove_all(first);
  fs::remove_all(second);
}

TEST(DemoMarketFilesTest, UnwritableDirectoryFailsWithAReason) {
  std::string error;
  // Directories cannot be created under /proc, so generation fails and must fill in the error.
  EXPECT_FALSE(generateDemoMarket(DataTree("/proc/ostrel-demo"), DemoOptions{10, 1, kNow}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace ostrel
