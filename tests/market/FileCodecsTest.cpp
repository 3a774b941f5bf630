// The codecs of finance.fin and groups.blk, which are also the REQ_FINANCE and REQ_BLOCKS
// payloads: every file comes back from its bytes as it went in; a cut one is refused
// whole, and read up to its cut the way the client reads a damaged file.
#include <gtest/gtest.h>

#include "market/BlockFile.h"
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

}  // namespace
}  // namespace ostrel
