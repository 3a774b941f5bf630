/*
 * Tests BarSeries, which keeps one stock's bars of one kind in ascending time order with one bar
 * per time. It loads and saves them as raw KBar records and merges downloaded wire bars, replacing
 * any bar of the same time. It asks a data source for missing ranges and, once an answer arrives,
 * feeds it and notifies its owner. It also builds today's live bars from a quote or from ticks,
 * and copies another series for a view. Downloads set dirty until saved, while live bars and
 * copies leave it clear. Wire prices are thousandths, so 20000 reads back as 20.0.
 */
#include "market/BarSeries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FakeDataSource.h"
#include "TempDataRoot.h"
#include "market/DataFile.h"
#include "market/MarketTime.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

using testing::FakeDataSource;
using testing::makePayload;

// Unix time of a market-local date and time.
std::int32_t at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return static_cast<std::int32_t>(marketMidnight(y, mo, d) + h * 3600 + mi * 60 + s);
}

// High and low sit one unit around the close, and amount is ten times volume.
KBar bar(std::int32_t time, float close, float volume = 100) {
  return KBar{time, close, close + 1, close - 1, close, volume, volume * 10};
}

// The wire twin of bar: the 1000 offset is one unit in thousandths.
WireBar wire(std::int32_t time, std::uint32_t close, std::uint32_t volume = 100) {
  return WireBar{time, close, close + 1000, close - 1000, close, volume, volume * 10};
}

// Files hold bare KBar records with no header, so the byte count fixes the record count.
void writeBars(const std::string& path, const std::vector<KBar>& bars) {
  ASSERT_TRUE(writeWholeFile(path, bars.data(), bars.size() * sizeof(KBar)));
}

std::vector<std::int32_t> timesOf(const std::vector<KBar>& bars) {
  std::vector<std::int32_t> times;
  for (const KBar& b : bars) times.push_back(b.time);
  return times;
}

// Each test gets a fresh temporary data root and the day and five-minute file paths of one stock.
class BarSeriesTest : public ::testing::Test {
 protected:
  testing::TempDataRoot root_{"bars"};
  std::string dayPath_ = root_.tree().dayFile(0x600000);
  std::string min5Path_ = root_.tree().min5File(0x600000);
};

TEST_F(BarSeriesTest, DailyDownloadReplacesBarOfSameDateAndSavesOnePerDate) {
  writeBars(dayPath_, {bar(at(2024, 3, 4), 10), bar(at(2024, 3, 5), 11), bar(at(2024, 3, 6), 12)});
  BarSeries daily(SeriesKind::Day, 0x600000);
  ASSERT_TRUE(daily.load(dayPath_, 0x600000));
  EXPECT_FALSE(daily.dirty());

  // The server sends day 6 again (revised) and day 7.
  auto payload = makePayload<WireBar>(1, 2, {wire(at(2024, 3, 6), 20000), wire(at(2024, 3, 7), 21000)});
  ASSERT_TRUE(daily.feed(0x600000, &payload));
  auto bars = daily.bars();
  ASSERT_EQ(bars.size(), 4u);
  // Index 2 is day 6, now carrying the downloaded close instead of the stored 12.
  EXPECT_FLOAT_EQ(bars[2].close, 20.0f);
  EXPECT_EQ(daily.firstTime(), at(2024, 3, 4));
  EXPECT_EQ(daily.lastTime(), at(2024, 3, 7));
  EXPECT_EQ(daily.count(), 4);
  EXPECT_TRUE(daily.dirty());

  // An empty path saves to the file the series was loaded from, as the size check below shows.
  ASSERT_TRUE(daily.save({}));
  EXPECT_FALSE(daily.dirty());
  EXPECT_FALSE(daily.save({}));  // nothing changed since
  EXPECT_EQ(std::filesystem::file_size(dayPath_), 4 * sizeof(KBar));
  // The id is not given here; load receives it instead.
  BarSeries reloaded(SeriesKind::Day);
  ASSERT_TRUE(reloaded.load(dayPath_, 0x600000));
  EXPECT_EQ(timesOf(reloaded.bars()), timesOf(bars));
  EXPECT_FLOAT_EQ(reloaded.bars()[2].close, 20.0f);
}

TEST_F(BarSeriesTest, RepeatedBarsWithinOneDownloadKeepTheLastSent) {
  BarSeries daily(SeriesKind::Day, 0x600000);
  auto payload = makePayload<WireBar>(1, 2, {wire(at(2024, 3, 6), 10000), wire(at(2024, 3, 6), 11000)});
  // Both bars have the same time, so the later one in the payload replaces the earlier.
  ASSERT_TRUE(daily.feed(0x600000, &payload));
  ASSERT_EQ(daily.count(), 1);
  EXPECT_FLOAT_EQ(daily.bars()[0].close, 11.0f);
}

TEST_F(BarSeriesTest, FiveMinuteMergeKeepsOneBarPerMinute) {
  BarSeries min5(SeriesKind::Min5, 0x600000);
  auto stored = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 6, 9, 35), 10000), wire(at(2024, 3, 6, 9, 40), 10000)});
  ASSERT_TRUE(min5.feed(0x600000, &stored));
  // 09:40 again (revised) and 09:41, a different minute inside the same five minutes.
  auto update = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 6, 9, 40), 12000), wire(at(2024, 3, 6, 9, 41), 13000)});
  ASSERT_TRUE(min5.feed(0x600000, &update));
  auto bars = min5.bars();
  // Only equal times merge: the revised 09:40 takes close 12, and 09:41 becomes its own bar.
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].time, at(2024, 3, 6, 9, 35));
  EXPECT_FLOAT_EQ(bars[1].close, 12.0f);
  EXPECT_EQ(bars[2].time, at(2024, 3, 6, 9, 41));
}

TEST_F(BarSeriesTest, DailySaveLeavesOutBarsNotAtMidnightButKeepsThemInMemory) {
  BarSeries daily(SeriesKind::Day, 0x600000);
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 5), 10000), wire(at(2024, 3, 6, 10, 30), 11000)});
  ASSERT_TRUE(daily.feed(0x600000, &payload));
  // Only bars at market midnight are written to a daily file, so the 10:30 bar is skipped.
  ASSERT_TRUE(daily.save(dayPath_));
  // The skipped bar stays in memory; save filters only what is written.
  EXPECT_EQ(daily.count(), 2);
  auto bytes = readWholeFile(dayPath_);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), sizeof(KBar));
  KBar written;
  std::memcpy(&written, bytes->data(), sizeof written);
  EXPECT_EQ(written.time, at(2024, 3, 5));

  // A five-minute series writes every bar.
  BarSeries min5(SeriesKind::Min5, 0x600000);
  ASSERT_TRUE(min5.feed(0x600000, &payload));
  ASSERT_TRUE(min5.save(min5Path_));
  EXPECT_EQ(std::filesystem::file_size(min5Path_), 2 * sizeof(KBar));
}

TEST_F(BarSeriesTest, ShortRecordsAndEmptyPayloadsAreIgnored) {
  std::vector<KBar> bars = {bar(at(2024, 3, 4), 10), bar(at(2024, 3, 5), 11)};
  std::string bytes(reinterpret_cast<const char*>(bars.data()), sizeof(KBar) * 2 - 5);
  ASSERT_TRUE(writeWholeFile(dayPath_, bytes.data(), bytes.size()));
  BarSeries daily(SeriesKind::Day, 0x600000);
  // The file is 5 bytes short of two records, so one whole bar loads and the partial tail is
  // ignored.
  ASSERT_TRUE(daily.load(dayPath_, 0x600000));
  EXPECT_EQ(daily.count(), 1);

  ByteBuffer prefixOnly = makePayload<WireBar>(1, 2, {});
  EXPECT_FALSE(daily.feed(0x600000, nullptr));
  // Null and bar-less payloads are rejected.
  EXPECT_FALSE(daily.feed(0x600000, &prefixOnly));
  ByteBuffer shortBar = makePayload<WireBar>(1, 2, {wire(at(2024, 3, 6), 1000)});
  shortBar.resize(shortBar.size() - 1);
  // One byte short of a whole bar leaves no bar to read, and the feed fails without adding
  // anything.
  EXPECT_FALSE(daily.feed(0x600000, &shortBar));
  EXPECT_EQ(daily.count(), 1);
  // Only the load happened and every feed was rejected, so nothing waits to be saved.
  EXPECT_FALSE(daily.dirty());

  BarSeries missing(SeriesKind::Day, 0x600001);
  // A missing file fails the load and leaves the series empty.
  EXPECT_FALSE(missing.load(root_.tree().dayFile(0x600001), 0x600001));
  EXPECT_FALSE(missing.hasData());
}

TEST_F(BarSeriesTest, RequestWindows) {
  // Fixes the service clock so the request windows below are exact.
  setServiceNow(1700000000);
  const std::int64_t now = 1700000000;
  FakeDataSource source;
  struct Case {
    SeriesKind kind;
    bool withData;
    bool earlier;
    std::uint16_t code;
    std::int64_t begin, end;
  };
  const std::int32_t first = at(2023, 1, 3), last = at(2023, 6, 30);
  // 94608000 s is 1095 days, 259200 s is three days and 86400 s one day. An update runs from the
  // last bar, or from 1095 days back when the series is empty, to three days ahead. An earlier
  // request ends one bar before the first: a day for daily bars, 300 s for five-minute bars. With
  // no bars, an earlier request falls back to the plain window.
  const Case cases[] = {
      {SeriesKind::Day, true, false, REQ_DAY_BARS, last, now + 259200},
      {SeriesKind::Day, false, false, REQ_DAY_BARS, now - 94608000, now + 259200},
      {SeriesKind::Day, true, true, REQ_DAY_BARS, first - 94608000, first - 86400},
      {SeriesKind::Day, false, true, REQ_DAY_BARS, now - 94608000, now + 259200},
      {SeriesKind::Min5, true, true, REQ_MIN5_BARS, first - 94608000, first - 300},
      {SeriesKind::Min5, false, false, REQ_MIN5_BARS, now - 94608000, now + 259200},
  };
  for (const Case& c : cases) {
    BarSeries series(c.kind, 0x1000001);
    series.setSource(&source);
    if (c.withData) {
      auto payload = makePayload<WireBar>(0, 0, {wire(first, 1000), wire(last, 1000)});
      series.feed(0x1000001, &payload);
    }
    ASSERT_TRUE(series.request(c.earlier));
    EXPECT_TRUE(series.isPending());
    // A series allows one outstanding request, refused until the answer arrives.
    EXPECT_FALSE(series.request(c.earlier)) << "a second request while one is pending";
    const auto& q = source.queued.back();
    EXPECT_EQ(q.code, c.code);
    EXPECT_EQ(q.id, 0x1000001u);
    EXPECT_EQ(q.begin, static_cast<std::uint32_t>(c.begin));
    EXPECT_EQ(q.end, static_cast<std::uint32_t>(c.end));
    // A null answer still clears the pending state.
    source.answerNext(nullptr);
    EXPECT_FALSE(series.isPending());
  }
  setServiceNow(0);
}

TEST_F(BarSeriesTest, EarlierBarsAreAskedForOnce) {
  FakeDataSource source;
  BarSeries daily(SeriesKind::Day, 0x600000);
  daily.setSource(&source);
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 5), 1000)});
  daily.feed(0x600000, &payload);
  ASSERT_TRUE(daily.request(true));
  source.answerNext(nullptr);  // failed: bars stay, pending clears
  EXPECT_EQ(daily.count(), 1);
  // Even after a failed answer the earlier range is not asked again, and the queue still holds one
  // request.
  EXPECT_FALSE(daily.request(true));
  EXPECT_EQ(source.queued.size(), 1u);
  EXPECT_TRUE(daily.request(false));  // the normal update is still possible
}

TEST_F(BarSeriesTest, CompletionFeedsAndNotifiesTheOwner) {
  // Records every notify call, to check the owner is called once per fed answer with the series
  // kind and stock id.
  struct Owner : SeriesOwner {
    void notify(SeriesKind kind, StockId id) override { calls.emplace_back(kind, id); }
    std::vector<std::pair<SeriesKind, StockId>> calls;
  } owner;
  FakeDataSource source;
  BarSeries min5(SeriesKind::Min5, 0x600000);
  min5.setSource(&source);
  min5.setOwner(&owner);
  ASSERT_TRUE(min5.request(false));
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 6, 9, 35), 1000)});
  // Answering feeds the payload into the series, clears pending and notifies the owner.
  source.answerNext(&payload);
  EXPECT_EQ(min5.count(), 1);
  EXPECT_FALSE(min5.isPending());
  ASSERT_EQ(owner.calls.size(), 1u);
  EXPECT_EQ(owner.calls[0], std::make_pair(SeriesKind::Min5, StockId{0x600000}));

  ASSERT_TRUE(min5.request(false));
  // Stopping before the answer lets it clear pending but skips both the feed and the notification.
  min5.stopAccepting();
  source.answerNext(&payload);
  EXPECT_EQ(owner.calls.size(), 1u) << "a series that stopped accepting is not fed";
  EXPECT_FALSE(min5.isPending());
}

TEST_F(BarSeriesTest, TodaysDailyBarFromTheQuote) {
  BarSeries daily(SeriesKind::Day, 0x600000);
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 5), 10000)});
  daily.feed(0x600000, &payload);
  // Saving first clears dirty, so the final check shows the quote bars add nothing to save.
  daily.save(dayPath_);

  QuoteSnapshot quote{};
  quote.time = at(2024, 3, 6, 10, 15);
  quote.open = 10.5f;
  quote.high = 11;
  quote.low = 10.2f;
  quote.last = 10.8f;
  quote.volume = 5000;
  quote.amount = 54000;
  ASSERT_TRUE(daily.applyQuote(quote));
  ASSERT_EQ(daily.count(), 2);
  // The quote's bar is stamped at midnight of the quote's date, with the quote's last price as
  // close.
  KBar today = daily.bars().back();
  EXPECT_EQ(today.time, at(2024, 3, 6));
  EXPECT_FLOAT_EQ(today.close, 10.8f);
  EXPECT_FLOAT_EQ(today.volume, 5000);

  quote.time = at(2024, 3, 6, 14, 0);
  quote.last = 11;
  ASSERT_TRUE(daily.applyQuote(quote));  // same date: replaced
  EXPECT_EQ(daily.count(), 2);
  EXPECT_FLOAT_EQ(daily.bars().back().close, 11);

  quote.time = at(2024, 3, 4, 14, 0);  // older than the last bar
  EXPECT_FALSE(daily.applyQuote(quote));
  quote.time = at(2024, 3, 7, 9, 31);
  quote.open = 0;  // no trade yet
  // A quote with zero open is refused, so no bar for 7 March appears.
  EXPECT_FALSE(daily.applyQuote(quote));
  EXPECT_EQ(daily.count(), 2);
  EXPECT_FALSE(daily.dirty()) << "live bars are not stored";
}

TickRecord tick(std::int32_t time, float price, float cumVolume, float cumAmount) {
  // Volume and amount are running totals since the open, not per-tick amounts.
  return TickRecord{time, price, cumVolume, cumAmount, 0, 0, 0, 0};
}

TEST_F(BarSeriesTest, TodaysFiveMinuteBarsFromTicks) {
  BarSeries min5(SeriesKind::Min5, 0x600000);
  // Yesterday's last bar and a stale bar of today, which the ticks rebuild.
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 5, 15, 0), 9000), wire(at(2024, 3, 6, 9, 35), 1)});
  min5.feed(0x600000, &payload);
  min5.save(min5Path_);

  const std::vector<TickRecord> ticks = {
      tick(at(2024, 3, 6, 9, 25), 10.0f, 100, 1000),   // opening auction: 09:35 bar
      tick(at(2024, 3, 6, 9, 31), 10.5f, 150, 1520),   // 09:35 bar
      tick(0, 99.0f, 999, 9999),                       // unusable: no time
      tick(at(2024, 3, 6, 9, 36), 0.0f, 170, 1700),    // unusable: no price
      tick(at(2024, 3, 6, 9, 37), 9.5f, 200, 2000),    // 09:40 bar, alone
      tick(at(2024, 3, 6, 14, 59), 10.1f, 300, 3000),  // 15:00 bar
      tick(at(2024, 3, 6, 15, 3), 10.2f, 320, 3200),   // 15:00 bar (after the close)
  };
  // The ticks replace every bar of today, including the stale 09:35 one, and keep earlier days.
  ASSERT_TRUE(min5.applyTicks(ticks));
  auto bars = min5.bars();
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(bars[0].time, at(2024, 3, 5, 15, 0));

  EXPECT_EQ(bars[1].time, at(2024, 3, 6, 9, 35));
  EXPECT_FLOAT_EQ(bars[1].open, 10.0f);
  EXPECT_FLOAT_EQ(bars[1].high, 10.5f);
  EXPECT_FLOAT_EQ(bars[1].low, 10.0f);
  EXPECT_FLOAT_EQ(bars[1].close, 10.5f);
  // Volume and amount are the rise in the running totals from a bar's first tick to its last: 150
  // − 100 = 50 and 1520 − 1000 = 520.
  EXPECT_FLOAT_EQ(bars[1].volume, 50);
  EXPECT_FLOAT_EQ(bars[1].amount, 520);

  EXPECT_EQ(bars[2].time, at(2024, 3, 6, 9, 40));
  EXPECT_FLOAT_EQ(bars[2].open, 9.5f);
  EXPECT_FLOAT_EQ(bars[2].close, 9.5f);
  EXPECT_FLOAT_EQ(bars[2].volume, 0) << "a bar of one tick has no volume";

  EXPECT_EQ(bars[3].time, at(2024, 3, 6, 15, 0));
  // 320 − 300, with the 15:03 tick folded into the closing bar.
  EXPECT_FLOAT_EQ(bars[3].volume, 20);
  // Tick-built bars are live bars and are not marked for saving.
  EXPECT_FALSE(min5.dirty());
}

TEST_F(BarSeriesTest, TicksWithoutVolumeAddNothing) {
  BarSeries min5(SeriesKind::Min5, 0x600000);
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 5, 15, 0), 9000), wire(at(2024, 3, 6, 9, 35), 1)});
  min5.feed(0x600000, &payload);
  EXPECT_FALSE(min5.applyTicks({tick(at(2024, 3, 6, 9, 20), 10, 0, 0), tick(at(2024, 3, 6, 9, 22), 10, 0, 0)}));
  // Even though nothing was added, today's stale 09:35 bar is gone, leaving only yesterday's.
  EXPECT_EQ(timesOf(min5.bars()), std::vector<std::int32_t>{at(2024, 3, 5, 15, 0)});
  EXPECT_FALSE(min5.applyTicks({tick(at(2024, 3, 6, 9, 31), 10, 10, 10)})) << "one tick is not enough";
}

TEST_F(BarSeriesTest, ViewCopyTakesChangedSourcesOnly) {
  BarSeries source(SeriesKind::Day, 0x600000);
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 4), 10000), wire(at(2024, 3, 5), 11000)});
  source.feed(0x600000, &payload);

  BarSeries copy(SeriesKind::Day);
  // The copy starts with an adjusted bar of 1 March, which copyFrom discards, so the count below
  // is 2 rather than 3.
  copy.setAdjustedBars({bar(at(2024, 3, 1), 1)}, AdjustMode::Forward);
  ASSERT_TRUE(copy.copyFrom(source));
  // Copying clears the source's changed flag, which is why the second copyFrom returns false.
  EXPECT_FALSE(source.changed());
  EXPECT_FALSE(copy.adjusted()) << "adjusted bars are dropped before the merge";
  EXPECT_EQ(copy.count(), 2);
  // The copy takes the stock id of its source.
  EXPECT_EQ(copy.stockId(), 0x600000u);
  EXPECT_FALSE(copy.dirty());
  EXPECT_FALSE(copy.copyFrom(source)) << "unchanged source is not copied again";

  auto more = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 5), 12000), wire(at(2024, 3, 6), 13000)});
  source.feed(0x600000, &more);
  // The new feed set changed again, so the copy merges the source's bars into those it holds.
  ASSERT_TRUE(copy.copyFrom(source));
  auto bars = copy.bars();
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_FLOAT_EQ(bars[1].close, 12.0f) << "a revised bar of the source replaces the one held";
}

// Bars that arrive out of order, in a download, a file or a view copy's source, still end
// up ascending with one bar per date, and of equal times the download's last one wins.
TEST_F(BarSeriesTest, BarsArrivingOutOfOrderAreSorted) {
  writeBars(dayPath_, {bar(at(2024, 3, 8), 8), bar(at(2024, 3, 4), 4), bar(at(2024, 3, 6), 6)});
  BarSeries daily(SeriesKind::Day, 0x600000);
  ASSERT_TRUE(daily.load(dayPath_, 0x600000));
  auto payload = makePayload<WireBar>(0, 0,
                                      {wire(at(2024, 3, 7), 7000), wire(at(2024, 3, 5), 5000), wire(at(2024, 3, 7), 17000),
                                       wire(at(2024, 3, 6), 16000), wire(at(2024, 3, 1), 1000)});
  ASSERT_TRUE(daily.feed(0x600000, &payload));
  const std::vector<KBar> bars = daily.bars();
  // The stored 8, 4, 6 and the downloaded 7, 5, 7, 6, 1 merge into one ascending run with one bar
  // per date.
  EXPECT_EQ(timesOf(bars), (std::vector<std::int32_t>{at(2024, 3, 1), at(2024, 3, 4), at(2024, 3, 5), at(2024, 3, 6),
                                                      at(2024, 3, 7), at(2024, 3, 8)}));
  EXPECT_FLOAT_EQ(bars[3].close, 16.0f) << "the downloaded day 6 replaces the stored one";
  EXPECT_FLOAT_EQ(bars[4].close, 17.0f) << "of two equal times in one download the last sent";

  BarSeries unordered(SeriesKind::Day, 0x600000);
  ASSERT_TRUE(unordered.load(dayPath_, 0x600000));  // as stored: 8, 4, 6
  BarSeries copy(SeriesKind::Day);
  copy.assign({bar(at(2024, 3, 5), 5), bar(at(2024, 3, 6), 60)});
  // The copy's 5 and 6 merge with the source's unsorted 8, 4, 6, giving 4, 5, 6, 8.
  ASSERT_TRUE(copy.copyFrom(unordered));
  const std::vector<KBar> copied = copy.bars();
  EXPECT_EQ(timesOf(copied),
            (std::vector<std::int32_t>{at(2024, 3, 4), at(2024, 3, 5), at(2024, 3, 6), at(2024, 3, 8)}));
  EXPECT_FLOAT_EQ(copied[2].close, 6.0f) << "the source's bar wins over the copy's";
}

// A view copy may hold the very bars of its source; a change on either side is never seen
// by the other.
TEST_F(BarSeriesTest, CopyAndSourceChangeIndependently) {
  BarSeries source(SeriesKind::Day, 0x600000);
  auto payload = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 4), 10000), wire(at(2024, 3, 5), 11000)});
  ASSERT_TRUE(source.feed(0x600000, &payload));
  BarSeries copy(SeriesKind::Day);
  ASSERT_TRUE(copy.copyFrom(source));

  QuoteSnapshot quote{};
  quote.time = at(2024, 3, 6, 10);
  quote.open = quote.high = quote.low = quote.last = 12.0f;
  // Only the copy gains today's quote bar; the source keeps its two.
  ASSERT_TRUE(copy.applyQuote(quote));
  EXPECT_EQ(copy.count(), 3);
  EXPECT_EQ(source.count(), 2);
  EXPECT_EQ(source.bars().size(), 2u);

  auto revised = makePayload<WireBar>(0, 0, {wire(at(2024, 3, 4), 20000)});
  ASSERT_TRUE(source.feed(0x600000, &revised));
  EXPECT_FLOAT_EQ(source.bars()[0].close, 20.0f);
  // The source's revision is not seen by the copy, which keeps the close of 10.
  EXPECT_FLOAT_EQ(copy.bars()[0].close, 10.0f);

  BarSeries second(SeriesKind::Day);
  ASSERT_TRUE(second.copyFrom(source));
  second.setAdjustedBars({bar(at(2024, 3, 4), 1), bar(at(2024, 3, 5), 1)}, AdjustMode::Forward);
  // Adjusting the second copy leaves the source's bars as they were.
  EXPECT_FLOAT_EQ(source.bars()[0].close, 20.0f);
  second.restoreOriginals();
  // restoreOriginals brings back the bars copied from the source before adjustment.
  EXPECT_FLOAT_EQ(second.bars()[0].close, 20.0f);
}

}  // namespace
}  // namespace ostrel
