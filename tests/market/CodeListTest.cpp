/*
 * Tests for CodeList and QuoteTable, two tables that are fetched through a data source, kept
 * sorted by stock id, and written to fixed-size binary records. loadAndUpdate reads the saved
 * file, makes one synchronous request starting from the stored data end and running to the service
 * time, replaces the list when a reply comes, and the list writes itself back when it is
 * destroyed. QuoteTable works the other way: request queues an asynchronous download that feed or
 * the source's answer fills in, and save and load round-trip 36-byte rows. setServiceNow fixes the
 * time that the requests use, and each test resets it to 0 at the end.
 */
#include "market/CodeList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "FakeDataSource.h"
#include "TempDataRoot.h"
#include "market/DataFile.h"
#include "market/QuoteTable.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

using testing::FakeDataSource;
using testing::makePayload;

// The entry is zero-initialised, and at most sizeof name bytes are copied, so a name that fills
// the field has no terminator.
CodeListEntry entry(StockId id, const std::string& gbkName) {
  CodeListEntry e{};
  e.id = id;
  std::memcpy(e.name, gbkName.data(), std::min(gbkName.size(), sizeof e.name));
  return e;
}

class CodeListTest : public ::testing::Test {
 protected:
  testing::TempDataRoot root_{"codelist"};
  const DataTree tree_ = root_.tree();
};

TEST_F(CodeListTest, UpdateReplacesTheListAndSavesExactBytes) {
  const std::string bank = utf8ToGbk("中国银行");
  // Four two-byte GBK characters plus two ASCII letters exactly fill the ten name bytes.
  const std::string tenBytes = utf8ToGbk("浦发银行AB");  // 8 + 2 bytes, no room for a NUL
  ASSERT_EQ(tenBytes.size(), 10u);
  FakeDataSource source;
  source.syncReply = makePayload<CodeListEntry>(
      100, 200, {entry(0x1000001, utf8ToGbk("平安银行")), entry(0x601988, bank), entry(0x600000, tenBytes),
                 entry(0x1A0001, utf8ToGbk("上证指数"))});
  // The request end must equal this service time, as checked below.
  setServiceNow(1700000000);
  {
    CodeList list;
    ASSERT_TRUE(list.loadAndUpdate(tree_.codeListPath(), source));
    ASSERT_EQ(source.syncRequests.size(), 1u);
    EXPECT_EQ(source.syncRequests[0].code, REQ_CODE_LIST);
    EXPECT_EQ(source.syncRequests[0].begin, 0u);
    EXPECT_EQ(source.syncRequests[0].end, 1700000000u);
    ASSERT_EQ(list.count(), 4);
    // The reply arrives unsorted; after sorting by id, 0x1A0001 comes first and 0x1000001 last.
    EXPECT_EQ(list.idAt(0), 0x1A0001u);  // sorted by id
    EXPECT_EQ(list.idAt(3), 0x1000001u);
    // An index past the end gives id 0 rather than failing.
    EXPECT_EQ(list.idAt(4), 0u);
    EXPECT_EQ(list.indexOf(0x601988), 2);
    EXPECT_EQ(list.indexOf(0x123456), 0) << "unknown ids give the first index";
    EXPECT_EQ(list.idOfCode("000001"), 0x1000001u);
    EXPECT_EQ(list.idOfCode("999999"), 0u);
    EXPECT_EQ(list.marketOf(0x1000001), kLettersSZ);
    EXPECT_EQ(list.marketOf(0x123456), 0);
    EXPECT_TRUE(list.isIndex(0x1A0001));
    EXPECT_FALSE(list.isIndex(0x600000));
    EXPECT_EQ(list.nameOf(0x601988), bank);
    EXPECT_EQ(list.nameOf(0x600000), tenBytes);
    EXPECT_EQ(list.pinyinOf(0x601988), "ZGYH");
    EXPECT_EQ(list.codeOf(0x1A0001), "1A0001");
    EXPECT_EQ(list.dataEnd(), 200u);
  }  // destruction saves

  // Eight header bytes hold the reply's begin and end, followed by 14 bytes per entry: a 4-byte id
  // and 10 name bytes.
  auto bytes = readWholeFile(tree_.codeListPath());
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 8u + 4 * 14);
  std::uint32_t header[2];
  std::memcpy(header, bytes->data(), 8);
  EXPECT_EQ(header[0], 100u);
  EXPECT_EQ(header[1], 200u);
  // Second entry (0x600000): id then the ten name bytes without a terminator.
  const std::uint8_t* second = bytes->data() + 8 + 14;
  std::uint32_t id;
  std::memcpy(&id, second, 4);
  EXPECT_EQ(id, 0x600000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second + 4), 10), tenBytes);

  // The next update asks from the stored end; a shorter reply replaces the list.
  FakeDataSource nextSource;
  // The reloaded file's end of 200 becomes the next request's begin, and the one-entry reply drops
  // every other stock.
  nextSource.syncReply = makePayload<CodeListEntry>(200, 300, {entry(0x600000, tenBytes)});
  CodeList reloaded;
  ASSERT_TRUE(reloaded.loadAndUpdate(tree_.codeListPath(), nextSource));
  EXPECT_EQ(nextSource.syncRequests[0].begin, 200u);
  EXPECT_EQ(reloaded.count(), 1);
  EXPECT_EQ(reloaded.nameOf(0x600000), tenBytes);
  EXPECT_EQ(reloaded.nameOf(0x601988), "");
  // Resets the service time so that later tests do not inherit it.
  setServiceNow(0);
}

TEST_F(CodeListTest, NothingNewKeepsTheLoadedList) {
  // The file has a zeroed header, one whole entry and five stray bytes; the count of 1 shows the
  // partial entry is ignored.
  std::vector<std::uint8_t> file(8, 0);
  CodeListEntry e = entry(0x600000, "ABC");
  file.insert(file.end(), reinterpret_cast<std::uint8_t*>(&e), reinterpret_cast<std::uint8_t*>(&e) + 14);
  file.insert(file.end(), {1, 2, 3, 4, 5});  // a truncated last entry
  ASSERT_TRUE(writeWholeFile(tree_.codeListPath(), file.data(), file.size()));

  FakeDataSource silent;  // answers nothing: no reply, or body length 0
  CodeList list;
  ASSERT_TRUE(list.loadAndUpdate(tree_.codeListPath(), silent));
  EXPECT_EQ(list.count(), 1);
  // With no reply nothing changes, so the list is not dirty and save writes nothing and reports
  // false.
  EXPECT_FALSE(list.dirty());
  EXPECT_FALSE(list.save());

  std::filesystem::remove(tree_.codeListPath());
  CodeList empty;
  EXPECT_FALSE(empty.loadAndUpdate(tree_.codeListPath(), silent)) << "no file and no answer: the login cannot go on";
}

// A row with fixed values except id, last price and previous close, which decide whether a stock
// counts as up, down or flat.
WireQuoteTableRow wireRow(StockId id, std::uint32_t last, std::uint32_t previousClose) {
  return WireQuoteTableRow{1700000000, id, last, 100, 1000, previousClose, 10000, 12000, 9000};
}

TEST_F(CodeListTest, QuoteTableFileHoldsEightPlus36BytesPerRow) {
  QuoteTable table;
  std::vector<WireQuoteTableRow> rows;
  // Ids are fed in descending order so that the reload can show the rows come back sorted;
  // 0x600000 is i = 2999, so its last is 12999 thousandths.
  for (StockId i = 0; i < 3000; ++i) rows.push_back(wireRow(0x600000 + 2999 - i, 10000 + i, 10000));
  ByteBuffer payload = makePayload<WireQuoteTableRow>(11, 22, rows);
  ASSERT_TRUE(table.feed(0, &payload));
  EXPECT_EQ(table.count(), 3000);
  ASSERT_TRUE(table.save(tree_.quoteTablePath()));
  // 8 header bytes plus 36 bytes for each of the 3000 rows.
  EXPECT_EQ(std::filesystem::file_size(tree_.quoteTablePath()), 8u + 3000 * 36);

  QuoteTable loaded;
  ASSERT_TRUE(loaded.load(tree_.quoteTablePath()));
  EXPECT_EQ(loaded.count(), 3000);
  EXPECT_EQ(loaded.firstTime(), 11);
  EXPECT_EQ(loaded.lastTime(), 22);
  auto row = loaded.rowOf(0x600000);
  ASSERT_TRUE(row);
  EXPECT_FLOAT_EQ(row->last, 12.999f);
  EXPECT_FLOAT_EQ(row->high, 12.0f);
  StockId previous = 0;
  loaded.forEachRow([&](const QuoteTableRow& r) {
    EXPECT_GT(r.id, previous);
    previous = r.id;
  });
}

TEST_F(CodeListTest, QuoteTableRefreshReplacesRowsAndCountsAdvancers) {
  FakeDataSource source;
  QuoteTable table;
  table.setSource(&source);
  setServiceNow(1700000000);
  ASSERT_TRUE(table.request());
  // A second request while one is outstanding is refused.
  EXPECT_FALSE(table.request()) << "pending";
  EXPECT_EQ(source.queued[0].code, REQ_QUOTE_TABLE);
  EXPECT_EQ(source.queued[0].end, 1700000000u + 259200);
  ByteBuffer payload = makePayload<WireQuoteTableRow>(
      5, 6,
      {wireRow(0x600000, 11000, 10000), wireRow(0x600001, 9000, 10000), wireRow(0x601988, 10000, 10000),
       wireRow(0x000001, 11000, 10000), wireRow(0x1600000, 11000, 10000)});
  // The three stray bytes do not form a row, so only the five whole rows are kept.
  payload.append("xyz", 3);  // a truncated last row
  source.answerNext(&payload);
  EXPECT_FALSE(table.isPending());
  EXPECT_EQ(table.count(), 5);
  EXPECT_TRUE(table.dirty());

  // For 0x1A0001 only 0x600000 (up), 0x600001 (down) and 0x601988 (flat) are counted; the rising
  // rows 0x000001 and 0x1600000 are not.
  auto counts = table.advancersDecliners(0x1A0001);
  EXPECT_EQ(counts.up, 1);
  EXPECT_EQ(counts.down, 1);
  EXPECT_EQ(counts.flat, 1);
  auto shenzhen = table.advancersDecliners(0x1399001);
  EXPECT_EQ(shenzhen.up + shenzhen.down + shenzhen.flat, 0);

  // The previous reply's end of 6 becomes the new begin, and the one-row reply replaces the whole
  // table.
  ASSERT_TRUE(table.request());
  EXPECT_EQ(source.queued[1].begin, 6u) << "the next refresh asks from the last end";
  ByteBuffer smaller = makePayload<WireQuoteTableRow>(6, 7, {wireRow(0x600001, 9500, 10000)});
  source.answerNext(&smaller);
  EXPECT_EQ(table.count(), 1);
  EXPECT_FALSE(table.rowOf(0x600000));
  setServiceNow(0);
}

}  // namespace
}  // namespace ostrel
