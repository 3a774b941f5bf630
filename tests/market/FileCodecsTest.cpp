// The codecs of finance.fin, groups.blk and pwr.dat and of the downloads made from them:
// every file comes back from its bytes as it went in; a cut one is refused whole, and
// read up to its cut the way the client reads a damaged file.
#include <gtest/gtest.h>

#include <cstring>

#include "market/BlockFile.h"
#include "market/ExRightsFile.h"
#include "market/FinanceFile.h"

namespace ostrel {
namespace {

FinanceRecord financeOf(StockId id, float earnings) {
  FinanceRecord record = FinanceRecord::forStock(id, 1330000000);
  record.setFloat(FinanceRecord::kEarningsPerShare, earnings);
  return record;
}

TEST(FinanceFileCodecTest, RoundTripsAndRefusesACutOrForeignFile) {
  const FinanceFile cases[] = {
      FinanceFile{},
      FinanceFile{10, 20, {financeOf(0x600000, 0.5f)}},
      FinanceFile{10, 20, {financeOf(0x1000001, 0.75f), financeOf(0x600000, -1.0f), financeOf(0x1000001, 2.0f)}},
  };
  for (const FinanceFile& file : cases) {
    SCOPED_TRACE(file.records.size());
    const std::vector<std::uint8_t> bytes = encodeFinanceFile(file);
    ASSERT_EQ(bytes.size(), FinanceFile::kRecordsOffset + file.records.size() * FinanceRecord::kSize);
    EXPECT_EQ(decodeFinanceFile(bytes), file);
    EXPECT_EQ(decodeFinanceFilePrefix(bytes), file);
    for (std::size_t cut = 1; cut <= bytes.size(); ++cut) {
      const ByteSpan shorter = ByteSpan(bytes).first(bytes.size() - cut);
      const bool header = shorter.size() >= FinanceFile::kRecordsOffset;
      const std::size_t records = header ? (shorter.size() - FinanceFile::kRecordsOffset) / FinanceRecord::kSize : 0;
      // Cut between records, it is a whole file of fewer records; cut elsewhere, it is not.
      const bool whole = header && FinanceFile::kRecordsOffset + records * FinanceRecord::kSize == shorter.size();
      const auto decoded = decodeFinanceFile(shorter);
      ASSERT_EQ(decoded.has_value(), whole) << cut;
      // The client keeps the whole records before the cut, given the whole header.
      const auto kept = decodeFinanceFilePrefix(shorter);
      ASSERT_EQ(kept.has_value(), header) << cut;
      if (!kept) continue;
      EXPECT_EQ(kept->records, std::vector<FinanceRecord>(file.records.begin(), file.records.begin() + records)) << cut;
      if (decoded) {
        EXPECT_EQ(decoded, kept) << cut;
      }
    }
    for (std::size_t field : {FinanceFile::kMagicOffset, FinanceFile::kRecordSizeOffset}) {
      std::vector<std::uint8_t> foreign = bytes;
      foreign[field] ^= 0xFF;
      EXPECT_FALSE(decodeFinanceFile(foreign)) << field;
      EXPECT_FALSE(decodeFinanceFilePrefix(foreign)) << field;
    }
  }
}

BlockFile blocks() {
  BlockFile file{100, 200, {}};
  file.data.blocks = {{0x1000000, "\xD0\xD0\xD2\xB5"},  // a heading (行业)
                      {0x1000001, std::string(BlockFile::kBlockNameBytes - 1, 'B')},
                      {0x2000005, ""}};
  file.data.members = {{0x600000, 0x1000001}, {0x1000001, 0x1000001}, {0x600000, 0x2000005}};
  return file;
}

TEST(BlockFileCodecTest, RoundTripsAndRefusesACutFile) {
  BlockFile onlyBlocks = blocks();
  onlyBlocks.data.members.clear();
  const BlockFile cases[] = {BlockFile{}, blocks(), onlyBlocks};
  for (const BlockFile& file : cases) {
    SCOPED_TRACE(file.data.blocks.size() + file.data.members.size());
    const std::vector<std::uint8_t> bytes = encodeBlockFile(file);
    ASSERT_EQ(bytes.size(), BlockFile::kBlocksOffset + file.data.blocks.size() * BlockFile::kBlockRecordSize +
                                BlockFile::kCountSize + file.data.members.size() * BlockFile::kMemberRecordSize);
    EXPECT_EQ(decodeBlockFile(bytes), file);
    EXPECT_EQ(decodeBlockFilePrefix(bytes), file);
    for (std::size_t cut = 1; cut <= bytes.size(); ++cut)
      EXPECT_FALSE(decodeBlockFile(ByteSpan(bytes).first(bytes.size() - cut))) << cut;
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decodeBlockFile(longer));
  }
}

TEST(BlockFileCodecTest, TheClientReadsACutFileUpToItsCut) {
  const BlockFile file = blocks();
  const std::vector<std::uint8_t> bytes = encodeBlockFile(file);
  // The last member record loses a byte: the members before it stay.
  auto kept = decodeBlockFilePrefix(ByteSpan(bytes).first(bytes.size() - 1));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->data.blocks, file.data.blocks);
  EXPECT_EQ(kept->data.members.size(), file.data.members.size() - 1);
  // Without even the block count there is nothing to read.
  EXPECT_FALSE(decodeBlockFilePrefix(ByteSpan(bytes).first(BlockFile::kBlocksOffset - 1)));
  // A negative count is never a whole file.
  std::vector<std::uint8_t> negative = encodeBlockFile(BlockFile{});
  negative[BlockFile::kBlockCountOffset] = 0xFF;
  negative[BlockFile::kBlockCountOffset + 1] = 0xFF;
  negative[BlockFile::kBlockCountOffset + 2] = 0xFF;
  negative[BlockFile::kBlockCountOffset + 3] = 0xFF;
  EXPECT_FALSE(decodeBlockFile(negative));
}

ExRightsRecord event(std::int32_t date, float bonus) { return ExRightsRecord{date, bonus, 0.0f, 0.0f, 0.1f}; }

ExRightsFile exRights() {
  ExRightsFile file{1000, 2000, {}};
  // Stored as they came: a placeholder date and an order the client sorts on load.
  file.stocks.push_back({0x1000001, {event(1330000000, 0.5f), event(5, 0.0f), event(1320000000, 1.0f)}});
  file.stocks.push_back({0x600000, {}});
  file.stocks.push_back({0x2000009, {event(1310000000, 0.3f)}});
  return file;
}

// ExRightsRecord is a packed wire record without a comparison of its own.
bool same(const ExRightsFile& a, const ExRightsFile& b) {
  if (a.begin != b.begin || a.end != b.end || a.stocks.size() != b.stocks.size()) return false;
  for (std::size_t s = 0; s < a.stocks.size(); ++s) {
    const auto& x = a.stocks[s].events;
    const auto& y = b.stocks[s].events;
    if (a.stocks[s].id != b.stocks[s].id || x.size() != y.size() ||
        std::memcmp(x.data(), y.data(), x.size() * sizeof(ExRightsRecord)) != 0)
      return false;
  }
  return true;
}

TEST(ExRightsFileCodecTest, FileAndDownloadRoundTrip) {
  const ExRightsFile cases[] = {ExRightsFile{}, exRights()};
  for (const ExRightsFile& file : cases) {
    SCOPED_TRACE(file.stocks.size());
    const std::vector<std::uint8_t> stored = encodeExRightsFile(file);
    const auto decoded = decodeExRightsFile(stored);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(same(*decoded, file));
    EXPECT_TRUE(same(*decodeExRightsFilePrefix(stored), file));
    for (std::size_t cut = 1; cut <= stored.size(); ++cut)
      EXPECT_FALSE(decodeExRightsFile(ByteSpan(stored).first(stored.size() - cut))) << cut;
    std::vector<std::uint8_t> longer = stored;
    longer.push_back(0);
    EXPECT_FALSE(decodeExRightsFile(longer));

    const std::vector<std::uint8_t> download = encodeExRightsPayload(file);
    std::size_t records = file.stocks.size();  // a header per stock
    for (const ExRightsStock& stock : file.stocks) records += stock.events.size();
    ASSERT_EQ(download.size(), 8 + records * sizeof(ExRightsRecord));
    const auto received = decodeExRightsPayload(download);
    ASSERT_TRUE(received);
    EXPECT_TRUE(same(*received, file));
    // A cut last record is left out; without the range there is nothing.
    if (!file.stocks.empty()) {
      const auto cut = decodeExRightsPayload(ByteSpan(download).first(download.size() - 1));
      ASSERT_TRUE(cut);
      EXPECT_EQ(cut->stocks.back().events.size(), file.stocks.back().events.size() - 1);
    }
    EXPECT_FALSE(decodeExRightsPayload(ByteSpan(download).first(7)));
  }
}

TEST(ExRightsFileCodecTest, TheClientReadsACutFileUpToItsCutAndDownloadsNameTheirStocks) {
  const ExRightsFile file = exRights();
  const std::vector<std::uint8_t> stored = encodeExRightsFile(file);
  // Cut inside the first stock's second event: its first event stays, the rest is gone.
  const std::size_t cutAt = 12 + 8 + sizeof(ExRightsRecord) + 3;
  const auto kept = decodeExRightsFilePrefix(ByteSpan(stored).first(cutAt));
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->stocks.size(), 1u);
  EXPECT_EQ(kept->stocks[0].events.size(), 1u);
  EXPECT_FALSE(decodeExRightsFilePrefix(ByteSpan(stored).first(11)));

  // Events before any header belong to stock 0.
  std::vector<std::uint8_t> download = encodeExRightsPayload(ExRightsFile{1, 2, {}});
  appendRecord(download, event(1300000000, 1.0f));
  const ExRightsHeader header = exRightsHeaderOf(0x1000001);
  download.insert(download.end(), header.begin(), header.end());
  const auto received = decodeExRightsPayload(download);
  ASSERT_TRUE(received);
  ASSERT_EQ(received->stocks.size(), 2u);
  EXPECT_EQ(received->stocks[0].id, 0u);
  EXPECT_EQ(received->stocks[0].events.size(), 1u);
  EXPECT_EQ(received->stocks[1].id, 0x1000001u);
  EXPECT_TRUE(received->stocks[1].events.empty());
}

}  // namespace
}  // namespace ostrel
