// Finance records, F10 sections, blocks and the user's stock list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "FakeDataSource.h"
#include "market/BlockDirectory.h"
#include "market/BlockManager.h"
#include "market/DataFile.h"
#include "market/F10Sections.h"
#include "market/FinanceFile.h"
#include "market/FinanceManager.h"
#include "market/UserStockList.h"
#include "net/RequestCodes.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using testing::FakeDataSource;

// Each test process gets its own temporary directory, which is removed after every test.
class CompanyDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-company-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
};

std::string gbk(const char* utf8) { return utf8ToGbk(utf8); }

// Sections split only at starred titles that splitF10Sections knows; text before the first known
// title is dropped.
TEST(F10Sections, SplitsAtKnownTitlesOnly) {
  const std::string filler(120, 'x');
  std::string text = gbk("前言") + filler + gbk("☆公司概况☆") + "alpha" + gbk("☆公司☆") + "beta" +
                     gbk("☆其他事项☆") + "gamma" + gbk("☆财务分析☆") + "delta";
  auto sections = splitF10Sections(text);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(gbkToUtf8(sections[0].name), "公司概况");
  // A short starred word and an unknown title stay in the text of the section.
  EXPECT_EQ(gbkToUtf8(sections[0].text), "alpha☆公司☆beta☆其他事项☆gamma");
  EXPECT_EQ(gbkToUtf8(sections[1].name), "财务分析");
  EXPECT_EQ(sections[1].text, "delta");
  EXPECT_EQ(gbkToUtf8(f10TabNames()[0]), "公司概况");
  // The third tab name stays as it was even though only two sections were found.
  EXPECT_EQ(gbkToUtf8(f10TabNames()[2]), "财务分析");  // untouched beyond the sections found

  // Inputs of 100 bytes or fewer, or text ending in a lone GBK lead byte, give no sections.
  EXPECT_TRUE(splitF10Sections(gbk("☆公司概况☆") + "short").empty());  // 100 bytes or less
  EXPECT_TRUE(splitF10Sections(filler + "\xA1").empty());                // a lone lead byte at the end
}

TEST_F(CompanyDataTest, FinanceMergeSaveLoadAndBadMagic) {
  ByteBuffer payload;
  // The reply starts with two 32-bit values, then the file magic and the record size of 166 bytes.
  payload.appendU32(1);
  payload.appendU32(2);
  payload.appendU32(FinanceFile::kMagic);
  payload.appendU32(166);
  FinanceRecord sz = FinanceRecord::forStock(0x1000001, 1330000000);
  sz.setFloat(FinanceRecord::kEarningsPerShare, 0.75f);
  FinanceRecord sh = FinanceRecord::forStock(0x600000, 1330000000);
  payload.append(sz.bytes.data(), 166);
  payload.append(sh.bytes.data(), 166);
  // Four trailing bytes are shorter than a record and are not merged.
  payload.append("tail", 4);  // a short record is dropped
  {
    FinanceManager manager;
    manager.load(path("finance.fin"));  // absent
    FakeDataSource source;
    source.syncReply = payload;
    ASSERT_TRUE(manager.update(source));
    EXPECT_EQ(source.syncRequests.back().code, REQ_FINANCE);
    EXPECT_EQ(manager.size(), 2u);
    auto record = manager.recordOf(0x1000001);
    ASSERT_TRUE(record);
    EXPECT_FLOAT_EQ(record->floatAt(FinanceRecord::kEarningsPerShare), 0.75f);
    EXPECT_EQ(record->code(), "000001");
  }
  // Once the manager is gone the file holds a 16-byte header and both records.
  auto bytes = readWholeFile(path("finance.fin"));
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 16u + 2 * 166);
  // 0x600000 is written first because it sorts below 0x1000001, even though it arrived second.
  EXPECT_EQ(std::memcmp(bytes->data() + 16, sh.bytes.data(), 166), 0);  // key order

  FinanceManager reloaded;
  EXPECT_TRUE(reloaded.load(path("finance.fin")));
  EXPECT_EQ(reloaded.size(), 2u);
  EXPECT_FALSE(reloaded.recordOf(0x600001));

  (*bytes)[8] ^= 0xFF;  // wrong magic: treated as missing
  ASSERT_TRUE(writeWholeFile(path("finance.fin"), bytes->data(), bytes->size()));
  FinanceManager damaged;
  EXPECT_FALSE(damaged.load(path("finance.fin")));
  EXPECT_EQ(damaged.size(), 0u);
}

// Layout: two 32-bit header values, a block count, 44-byte records holding a 4-byte id and a GBK
// name, then a member count and stock-and-block pairs.
ByteBuffer blockPayload() {
  ByteBuffer b;
  b.appendU32(10);
  b.appendU32(20);
  b.appendU32(3);
  auto block = [&](std::int32_t id, const char* utf8) {
    char record[44] = {};
    std::memcpy(record, &id, 4);
    std::string name = gbk(utf8);
    std::memcpy(record + 4, name.data(), name.size());
    b.append(record, sizeof record);
  };
  block(0x1000000, "行业");
  block(0x1000001, "银行");
  block(0x1000002, "证券");
  b.appendU32(3);
  auto member = [&](StockId stock, std::int32_t id) {
    b.appendU32(stock);
    b.appendU32(static_cast<std::uint32_t>(id));
  };
  member(0x600000, 0x1000001);
  member(0x1000001, 0x1000001);
  member(0x600000, 0x1000099);  // unknown block: still listed under its stock
  return b;
}

TEST_F(CompanyDataTest, BlocksDownloadStoreAndIndex) {
  BlockManager manager;
  EXPECT_FALSE(manager.load(path("groups.blk")));
  FakeDataSource source;
  source.syncReply = blockPayload();
  ASSERT_TRUE(manager.update(source));
  auto stored = readWholeFile(path("groups.blk"));
  ASSERT_TRUE(stored);
  // The stored file is the reply byte for byte, and its second header value, 20, becomes dataEnd.
  EXPECT_EQ(stored->size(), blockPayload().size());  // the payload as received

  BlockManager reloaded;
  ASSERT_TRUE(reloaded.load(path("groups.blk")));
  EXPECT_EQ(reloaded.dataEnd(), 20u);

  BlockDirectory directory;
  directory.setBlockData(reloaded.data());
  const BlockIndex& index = directory.acquire();
  // 0x1000000 appears only as a heading, so two of the three records become blocks.
  EXPECT_EQ(gbkToUtf8(index.headings.at(0x1000000)), "行业");
  EXPECT_EQ(index.blocks.size(), 2u);
  EXPECT_EQ(index.blocks.at(0x1000001).members, (std::vector<StockId>{0x600000, 0x1000001}));
  EXPECT_EQ(index.blocksOfStock.at(0x600000), (std::vector<std::int32_t>{0x1000001, 0x1000099}));
  EXPECT_EQ(index.memberCount.at(0x1000099), 1);

  // While a reader holds the index, new data waits for the next rebuild.
  directory.setBlockData(std::make_shared<BlockData>());
  EXPECT_EQ(directory.acquire().blocks.size(), 2u);
  directory.release();
  directory.release();
  EXPECT_TRUE(directory.acquire().blocks.empty());
  directory.release();

  // A source with no reply makes update fail, and its request still starts from the stored end of
  // 20.
  FakeDataSource failing;
  EXPECT_FALSE(manager.update(failing));
  EXPECT_EQ(failing.syncRequests.back().begin, 20u);
}

TEST_F(CompanyDataTest, UserStocksFileRoundTrip) {
  // Each line is a decimal id with an optional ;time; the CRLF ending and the blank line are
  // skipped, and a missing time reads as 0.
  const std::string text = "6291456;1337000000\n16777217\r\n\n1;5";
  ASSERT_TRUE(writeWholeFile(path("usrstock.dat"), text.data(), text.size()));
  {
    UserStockList list(path("usrstock.dat"));
    auto entries = list.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, 0x600000u);
    EXPECT_EQ(entries[0].added, 1337000000);
    EXPECT_EQ(entries[1].id, 0x1000001u);
    EXPECT_EQ(entries[1].added, 0);
    list.add(0x600000, 42);  // already listed: only the time changes
    EXPECT_EQ(list.entries().size(), 3u);
    EXPECT_TRUE(list.swap(0, 2));
    // Index 3 is out of range for three entries.
    EXPECT_FALSE(list.swap(0, 3));
    EXPECT_TRUE(list.remove(0x1000001));
    EXPECT_FALSE(list.remove(0x1000001));
  }  // saved when destroyed
  auto saved = readWholeFile(path("usrstock.dat"));
  ASSERT_TRUE(saved);
  // After the swap and the removal the order is 1 then 0x600000 (6291456), one id;time line each.
  EXPECT_EQ(std::string(saved->begin(), saved->end()), "1;5\n6291456;42\n");
  EXPECT_TRUE(UserStockList(path("absent.dat")).entries().empty());
}

}  // namespace
}  // namespace ostrel
