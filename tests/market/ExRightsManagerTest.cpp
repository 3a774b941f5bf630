/*
 * Builds ex-rights downloads by hand and checks how ExRightsManager merges them, saves pwr.dat and
 * loads it back. A download holds a begin word and an end word, then 20-byte records. A record
 * whose first word is -1 is a stock header with market letters and code; every other record is an
 * event of the last header. The saved file seen here is a 12-byte header (begin, end, stock count)
 * followed by a block per stock: id, event count, then the events. The tests also cover cut or
 * empty files, placeholder dates and an update whose source fails.
 */
#include "market/ExRightsManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "FakeDataSource.h"
#include "market/DataFile.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Values go in host byte order, the order the manager reads them in.
void putU32(ByteBuffer& b, std::uint32_t v) { b.append(&v, 4); }
void putRecord(ByteBuffer& b, const ExRightsRecord& r) { b.append(&r, sizeof r); }
void putHeader(ByteBuffer& b, const char* letters, const char* code) {
  // Zero-filled, so a code shorter than its field is padded with zeros.
  std::uint8_t record[20] = {};
  // -1 sits where an event's date would be, and that is what marks the record as a header.
  std::int32_t mark = -1;
  std::memcpy(record, &mark, 4);
  std::memcpy(record + 4, letters, 2);
  std::memcpy(record + 6, code, std::strlen(code));
  b.append(record, sizeof record);
}

class ExRightsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-pwr-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "pwr.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(ExRightsManagerTest, MergeSaveAndLoadRoundTrip) {
  ByteBuffer payload;
  putU32(payload, 100);
  putU32(payload, 200);
  putHeader(payload, "SZ", "000001");
  putRecord(payload, {1300000000, 0.5f, 0, 0, 0.1f});
  putRecord(payload, {1200000000, 0, 0, 0, 0.2f});  // out of order: sorted by date
  putHeader(payload, "SH", "600000");
  putRecord(payload, {1250000000, 0, 0.3f, 5, 0});
  putHeader(payload, "SB", "000001");
  putRecord(payload, {1260000000, 0, 0, 0, 0.05f});
  payload.append("\x01\x02", 2);  // a short trailing record is ignored

  {
    ExRightsManager manager;
    manager.load(path_);  // absent: fails, keeps the path
    manager.merge(&payload);
    // dataEnd is the download's second word.
    EXPECT_EQ(manager.dataEnd(), 200u);
    std::vector<ExRightsRecord> list;
    // "SZ" 000001 is id 0x1000001, and "SB" 000001 is 0x2000001; 0x600001 never appeared, so no
    // events are found.
    ASSERT_TRUE(manager.eventsOf(0x1000001, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].date, 1200000000);
    EXPECT_TRUE(manager.eventsOf(0x2000001, list));
    EXPECT_FALSE(manager.eventsOf(0x600001, list));
  }  // saved on destruction

  auto bytes = readWholeFile(path_);
  ASSERT_TRUE(bytes);
  // Three stocks and four events: 12 + 3*8 + 4*20 = 116 bytes.
  EXPECT_EQ(bytes->size(), 12u + 3 * 8 + 4 * 20);
  std::uint32_t firstId;
  // The first block's id follows the 12-byte header directly.
  std::memcpy(&firstId, bytes->data() + 12, 4);
  EXPECT_EQ(firstId, 0x600000u);  // blocks in ascending id order

  ExRightsManager reloaded;
  ASSERT_TRUE(reloaded.load(path_));
  // dataBegin came from the download's first word, and it survives a save and a load.
  EXPECT_EQ(reloaded.dataBegin(), 100u);
  EXPECT_EQ(reloaded.stockCount(), 3u);
  EXPECT_FALSE(reloaded.dirty());
}

TEST_F(ExRightsManagerTest, LoadEdgeCases) {
  // Begin 1, end 2, stock count 0.
  const std::uint32_t emptyFile[] = {1, 2, 0};
  ASSERT_TRUE(writeWholeFile(path_, emptyFile, sizeof emptyFile));
  ExRightsManager empty;
  EXPECT_TRUE(empty.load(path_));  // N = 0 is a valid, empty set
  EXPECT_EQ(empty.stockCount(), 0u);

  // Ten bytes cannot hold the 12-byte header, so the load fails.
  ASSERT_TRUE(writeWholeFile(path_, emptyFile, 10));
  ExRightsManager shortHeader;
  EXPECT_FALSE(shortHeader.load(path_));

  // Two blocks announced, the second cut short; placeholder dates are dropped.
  ByteBuffer file;
  putU32(file, 1);
  putU32(file, 2);
  // Stock count 2; the first block, id 0x600000, announces 2 events.
  putU32(file, 2);
  putU32(file, 0x600000);
  putU32(file, 2);
  // A date of 5 is a placeholder and is dropped on load.
  putRecord(file, {5, 1, 0, 0, 0});
  putRecord(file, {1300000000, 1, 0, 0, 0});
  putU32(file, 0x600004);
  // This block announces 3 events but holds only 1 before the file ends.
  putU32(file, 3);
  putRecord(file, {1300000000, 1, 0, 0, 0});
  ASSERT_TRUE(writeWholeFile(path_, file.data(), file.size()));
  ExRightsManager truncated;
  // The load still succeeds on the whole block before the cut.
  EXPECT_TRUE(truncated.load(path_));
  std::vector<ExRightsRecord> list;
  ASSERT_TRUE(truncated.eventsOf(0x600000, list));
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(ExRightsManagerTest, FailedUpdateKeepsWhatWasLoaded) {
  ByteBuffer payload;
  putU32(payload, 10);
  putU32(payload, 20);
  putHeader(payload, "SH", "600000");
  putRecord(payload, {1300000000, 1, 0, 0, 0});
  ExRightsManager manager;
  testing::FakeDataSource good;
  good.syncReply = payload;
  EXPECT_TRUE(manager.update(good));
  testing::FakeDataSource failing;
  // The failing source has no reply set, so its request returns false; update still returns true
  // and keeps the merged stock.
  EXPECT_TRUE(manager.update(failing));
  EXPECT_EQ(failing.syncRequests.back().begin, 20u);  // asks from the end of the last reply
  EXPECT_EQ(manager.stockCount(), 1u);
  manager.save(path_);
}

}  // namespace
}  // namespace ostrel
