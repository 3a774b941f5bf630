/*
 * Tests the tick series and the F10 text series against files in a per-process temporary folder.
 * It covers a day's tick file carried into the next day, removal of repeated ticks on load, and an
 * F10 download split into sections, saved and read back. Before each test the service clock is set
 * to 11:00 of kToday, and that decides which day counts as today.
 */
#include "market/TickSeries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "market/DataFile.h"
#include "market/F10Series.h"
#include "market/MarketTime.h"
#include "platform/SessionValues.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

const std::int64_t kToday = marketMidnight(2012, 5, 24);
const std::int64_t kYesterday = marketMidnight(2012, 5, 23);

// Builds a download reply: two 32-bit words, the second the snapshot time, then a wire snapshot
// with prices in thousandths (10000 reads back as 10.0), then one tick per time, each adding 100
// to the running volume. With no ticks the reply is 8 bytes plus the snapshot, 124 in all.
ByteBuffer tickPayload(std::int64_t snapshotTime, std::vector<std::int64_t> tickTimes) {
  ByteBuffer b;
  b.appendU32(0);
  b.appendU32(static_cast<std::uint32_t>(snapshotTime));
  WireQuoteSnapshot snapshot{};
  snapshot.time = static_cast<std::int32_t>(snapshotTime);
  snapshot.id = 0x600000;
  snapshot.previousClose = 10000;
  snapshot.last = 10100;
  b.append(&snapshot, sizeof snapshot);
  std::uint32_t volume = 0;
  for (auto t : tickTimes) {
    volume += 100;
    WireTickRecord tick{static_cast<std::int32_t>(t), 10100, volume, volume * 10, 10090, 5, 10110, 7};
    b.append(&tick, sizeof tick);
  }
  return b;
}

class TickSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-ticks-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The file name is the stock id 0x600000 written in decimal.
    path_ = (dir_ / "6291456.fbl").string();
    setServiceNow(kToday + 11 * 3600);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(TickSeriesTest, YesterdaysFileThenTheFirstDownloadOfTheDay) {
  {
    TickSeries yesterday(0x600000);
    yesterday.load(path_, 0x600000);  // absent: remembers the path
    ByteBuffer old = tickPayload(kYesterday + 15 * 3600, {kYesterday + 14 * 3600});
    ASSERT_TRUE(yesterday.feed(0x600000, &old));
  }  // saved by the feed itself
  // The file holds the 116-byte snapshot followed by one 32-byte tick.
  ASSERT_EQ(fs::file_size(path_), 116u + 32u);

  TickSeries series(0x600000);
  EXPECT_FALSE(series.load(path_, 0x600000));  // snapshot kept, ticks not read
  EXPECT_FLOAT_EQ(series.previousClose(), 10.0f);
  EXPECT_FALSE(series.hasTicks());

  // A download mixing the old day's tick with today's keeps today's only, sorted.
  ByteBuffer mixed = tickPayload(kToday + 10 * 3600, {kToday + 9 * 3600 + 1860, kToday + 9 * 3600 + 1800});
  // The tick times are 09:31 and then 09:30, so the sort has to swap them.
  ASSERT_TRUE(series.feed(0x600000, &mixed));
  auto ticks = series.ticks();
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_LT(ticks[0].time, ticks[1].time);
  EXPECT_EQ(series.lastTime(), ticks[1].time);
  EXPECT_FLOAT_EQ(ticks[0].last, 10.1f);

  // A reply with a snapshot and no ticks empties the day.
  ByteBuffer empty = tickPayload(kToday + 9 * 3600, {});
  ASSERT_EQ(empty.size(), 124u);
  EXPECT_TRUE(series.feed(0x600000, &empty));
  EXPECT_FALSE(series.hasTicks());
  // A truncated snapshot is refused and changes nothing.
  ByteBuffer truncated = tickPayload(kToday, {});
  // 100 bytes falls short of the 8-byte header plus the 116-byte snapshot.
  truncated.resize(100);
  EXPECT_FALSE(series.feed(0x600000, &truncated));
}

TEST_F(TickSeriesTest, LoadDropsRepeatedReports) {
  QuoteSnapshot snapshot{};
  snapshot.time = static_cast<std::int32_t>(kToday + 10 * 3600);
  std::vector<TickRecord> ticks = {
      {static_cast<std::int32_t>(kToday + 35000), 10, 200, 1, 0, 0, 0, 0},
      {static_cast<std::int32_t>(kToday + 34000), 10, 100, 1, 0, 0, 0, 0},
      {static_cast<std::int32_t>(kToday + 35000), 10, 200, 1, 0, 0, 0, 0},  // the seam repeat
      {static_cast<std::int32_t>(kYesterday + 35000), 10, 50, 1, 0, 0, 0, 0},
  };
  // A file written by hand: a QuoteSnapshot, then raw TickRecords. One record repeats 35000
  // exactly and one belongs to yesterday, so only 34000 and 35000 survive, in sorted order.
  std::string bytes(reinterpret_cast<const char*>(&snapshot), sizeof snapshot);
  bytes.append(reinterpret_cast<const char*>(ticks.data()), ticks.size() * sizeof(TickRecord));
  bytes.append("xyz");  // a short trailing record
  ASSERT_TRUE(writeWholeFile(path_, bytes.data(), bytes.size()));
  TickSeries series(0x600000);
  ASSERT_TRUE(series.load(path_, 0x600000));
  EXPECT_EQ(series.count(), 2);
  EXPECT_EQ(series.firstTime(), kToday + 34000);
}

TEST_F(TickSeriesTest, F10DownloadSplitsSavesAndReloads) {
  // Two GBK section headings marked with ☆, each followed by a 60-byte body.
  std::string text = utf8ToGbk("☆最新提示☆") + std::string(60, 'a') + utf8ToGbk("☆公司概况☆") + std::string(60, 'b');
  ByteBuffer payload;
  payload.appendU32(7);
  payload.appendU32(8);
  payload.append(text.data(), text.size());
  const std::string path = (dir_ / "6291456.f10").string();
  {
    F10Series f10(0x600000);
    f10.load(path, 0x600000);
    ASSERT_TRUE(f10.feed(0x600000, &payload));
    EXPECT_EQ(f10.sectionNames().size(), 2u);
    EXPECT_EQ(f10.lastTime(), serviceNow());
    ASSERT_TRUE(f10.save(path));
  }
  F10Series reloaded(0x600000);
  ASSERT_TRUE(reloaded.load(path, 0x600000));
  EXPECT_EQ(reloaded.text(), text);
  // A section is looked up by its heading without the stars; an unknown heading yields an empty
  // string.
  EXPECT_EQ(reloaded.section(utf8ToGbk("公司概况")), std::string(60, 'b'));
  EXPECT_EQ(reloaded.section("nothing"), "");

  DiagnosisSeries diagnosis;
  // A missing file still loads and leaves text to show.
  EXPECT_TRUE(diagnosis.load("/nonexistent"));
  EXPECT_TRUE(diagnosis.hasText());
}

}  // namespace
}  // namespace ostrel
