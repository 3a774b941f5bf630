// The feed's rows and the five-minute bars made of its ticks: the header, the times, the
// refusals of a row, and which bar a trade at a session's edge falls into.
#include <gtest/gtest.h>

#include <cstring>
#include <variant>

#include "market/MarketTime.h"
#include "market/import/FeedRow.h"
#include "server/feed/SessionBars.h"

namespace ostrel {
namespace {

// Friday 2026-12-11 at market midnight; every time in these tests is an offset from it.
const std::int64_t kDay = marketMidnight(2026, 12, 11);

// The expected header without its trailing line feed, since parse and row take single lines
// without one.
std::string header() {
  std::string line = feedCsvHeader();
  line.pop_back();  // the line feed
  return line;
}

TEST(FeedRows, AHeaderNamesWhatItLacks) {
  const auto missing = FeedHeader::parse("code,time,last");
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  // The refusal lists the absent columns in header order, so this run of names must appear in it.
  EXPECT_NE(std::get<std::string>(missing).find("open,high,low,prev_close,volume,amount,bid1"), std::string::npos);
  // Any order, any case, other columns ignored.
  EXPECT_TRUE(std::holds_alternative<FeedHeader>(FeedHeader::parse("NAME,TIME," + header().substr(10) + ",CODE")));
}

TEST(FeedRows, RowsAreReadOrRefusedWithTheirReason) {
  const FeedHeader feed = std::get<FeedHeader>(FeedHeader::parse(header()));
  // Twenty book fields follow the amount: five bid prices, five bid sizes, five ask prices, five
  // ask sizes. Empty fields read as zero, as bidPrice[2] shows.
  const std::string book = ",10.49,10.48,,,,5,6,,,,10.5,10.51,,,,4,3,,,";
  const auto row = feed.row("sz000001,2026-12-11 09:30:03,10.5,10.4,10.6,10.3,10.2,100,1050000.5" + book);
  ASSERT_TRUE(std::holds_alternative<QuoteSnapshot>(row));
  const QuoteSnapshot s = std::get<QuoteSnapshot>(row);
  // The sz prefix with code 000001 gives the id 0x1000001.
  EXPECT_EQ(s.id, 0x1000001u);
  EXPECT_EQ(s.time, kDay + 9 * 3600 + 30 * 60 + 3);
  EXPECT_FLOAT_EQ(s.amount, 1050.0005f);  // stored in thousands of yuan
  EXPECT_FLOAT_EQ(s.bidPrice[1], 10.48f);
  EXPECT_FLOAT_EQ(s.bidPrice[2], 0);
  EXPECT_FLOAT_EQ(s.askVolume[1], 3);

  // Each line is refused for a single flaw: a missing amount, a seven-digit code, an unpadded hour
  // or February 30. With the time given as plain epoch seconds, the rest show a negative volume,
  // an empty previous close, a high of 10.3 under a low of 10.6, and a volume that is not wholly a
  // number.
  const struct {
    std::string line;
    std::string reason;
  } refused[] = {
      {"600000,2026-12-11 09:30:03,10.5,10.4,10.6,10.3,10.2,100" + book, "too few fields"},
      {"6000001,2026-12-11 09:30:03,10.5,10.4,10.6,10.3,10.2,100,1" + book, "not a stock code: 6000001"},
      {"600000,2026-12-11 9:30:03,10.5,10.4,10.6,10.3,10.2,100,1" + book, "not a time: 2026-12-11 9:30:03"},
      {"600000,2026-02-30 09:30:03,10.5,10.4,10.6,10.3,10.2,100,1" + book, "not a time: 2026-02-30 09:30:03"},
      {"600000,1765416603,10.5,10.4,10.6,10.3,10.2,-1,1" + book, "negative volume"},
      {"600000,1765416603,10.5,10.4,10.6,10.3,,100,1" + book, "no previous close"},
      {"600000,1765416603,10.5,10.4,10.3,10.6,10.2,100,1" + book, "high below low"},
      {"600000,1765416603,10.5,10.4,10.6,10.3,10.2,1e,1" + book, "not a number in volume: 1e"},
  };
  for (const auto& [line, reason] : refused) {
    const auto result = feed.row(line);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << line;
    EXPECT_EQ(std::get<std::string>(result), reason);
  }
}

// What appendFeedRow writes, the feed reads back to the same snapshot, awkward floats too.
TEST(FeedRows, AWrittenRowReadsBackToItsSnapshot) {
  const FeedHeader feed = std::get<FeedHeader>(FeedHeader::parse(header()));
  QuoteSnapshot s{};
  s.id = 0x600000;
  s.time = static_cast<std::int32_t>(kDay + 14 * 3600 + 59 * 60 + 58);
  s.previousClose = 6.7f;
  s.open = 6.55f;
  s.high = 6.61f;
  s.low = 6.52f;
  s.last = 6.58f;
  s.volume = 252000;
  s.amount = 166012.345f;
  for (int level = 0; level < 5; ++level) {
    s.bidPrice[level] = 6.58f - 0.01f * level;
    s.bidVolume[level] = 100.0f + level;
    s.askPrice[level] = 6.59f + 0.01f * level;
    s.askVolume[level] = 0.1f * level;
  }
  std::string line;
  appendFeedRow(line, s);
  ASSERT_EQ(line.back(), '\n');
  line.pop_back();
  const auto row = feed.row(line);
  ASSERT_TRUE(std::holds_alternative<QuoteSnapshot>(row)) << std::get<std::string>(row);
  const QuoteSnapshot back = std::get<QuoteSnapshot>(row);
  // memcmp checks every byte, so each float, 166012.345 and the tenths of the ask sizes included,
  // must come back bit for bit rather than merely close; s{} zeroes the rest.
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0) << line;
}

// A bar takes the trades of the five minutes it ends. The 09:25 auction joins bar 0, 09:35:01
// opens bar 1, 11:31 still counts in bar 23, 13:00 starts bar 24, and 15:01 still falls in bar 47,
// the last.
TEST(FeedRows, TradesFallIntoTheBarTheyEnd) {
  const struct {
    int hour, minute, second;
    int bar;
  } cases[] = {{9, 25, 0, 0},   {9, 30, 0, 0},   {9, 35, 0, 0},  {9, 35, 1, 1},   {11, 30, 0, 23},
               {11, 31, 0, 23}, {13, 0, 0, 24},  {13, 5, 0, 24}, {13, 5, 3, 25},  {15, 0, 0, 47}, {15, 1, 0, 47}};
  for (const auto& c : cases)
    EXPECT_EQ(fiveMinuteBarIndex(kDay, kDay + c.hour * 3600 + c.minute * 60 + c.second), c.bar)
        << c.hour << ":" << c.minute << ":" << c.second;
  // Bar 23 ends the morning at 11:30 and bar 24 ends at 13:05, skipping the lunch break.
  EXPECT_EQ(fiveMinuteBarTime(kDay, 23), kDay + 11 * 3600 + 30 * 60);
  EXPECT_EQ(fiveMinuteBarTime(kDay, 24), kDay + 13 * 3600 + 5 * 60);
}

TEST(FeedRows, BarsCarryTheLastPriceAndLeaveOutAuctionQuotes) {
  const auto at = [](int h, int m, int s) { return static_cast<std::int32_t>(kDay + h * 3600 + m * 60 + s); };
  // Volume and amount are cumulative for the day; the 09:20 quote has no volume, so its price must
  // not open a bar.
  const std::vector<TickRecord> ticks = {
      {at(9, 20, 0), 10.0f, 0, 0, 10.0f, 5, 10.0f, 5},          // an auction quote: no trade
      {at(9, 25, 0), 10.1f, 100, 1010, 10.1f, 1, 10.2f, 1},     // the auction's match
      {at(9, 31, 0), 10.3f, 150, 1525, 10.2f, 1, 10.3f, 1},
      {at(9, 44, 0), 10.0f, 160, 1625, 9.9f, 1, 10.0f, 1},
  };
  // Bars up to 09:45: the 09:35 bar holds the auction match and the 09:31 trade (150 of volume,
  // 1525 of amount), the 09:40 bar has no tick, and the 09:45 bar gets 160 - 150 = 10.
  const auto bars = fiveMinuteBarsOfTicks(kDay, ticks, at(9, 45, 0));
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].time, at(9, 35, 0));
  EXPECT_FLOAT_EQ(bars[0].open, 10.1f);
  EXPECT_FLOAT_EQ(bars[0].high, 10.3f);
  EXPECT_FLOAT_EQ(bars[0].volume, 150);
  EXPECT_FLOAT_EQ(bars[0].amount, 1525);
  EXPECT_FLOAT_EQ(bars[1].open, 10.3f);  // untraded: the last price, no volume
  EXPECT_FLOAT_EQ(bars[1].volume, 0);
  EXPECT_FLOAT_EQ(bars[2].close, 10.0f);
  EXPECT_FLOAT_EQ(bars[2].volume, 10);
  // A bar not yet ended is left out.
  EXPECT_EQ(fiveMinuteBarsOfTicks(kDay, ticks, at(9, 44, 59)).size(), 2u);
}

}  // namespace
}  // namespace ostrel
