// The payload codecs the client reads with and the reference server writes with: every
// record comes back from its bytes as it went in, and a cut record is refused.
#include <gtest/gtest.h>

#include "net/IndexStatus.h"
#include "net/RankingRecord.h"

namespace ostrel {
namespace {

IndexStatus statusWith(std::string firstName, int rising) {
  IndexStatus status;
  status.begin = 1700000000;
  status.end = 1700086400;
  status.rising = rising;
  status.falling = -3;  // carried as written, whatever it means
  status.unchanged = 41;
  status.indexes[0] = {std::move(firstName), 3000.25f, 3030.5f, 1.5e10f};
  status.indexes[3] = {"\xB4\xB4\xD2\xB5\xB0\xE5\xD6\xB8", 0.0f, -1.0f, 0.0f};  // 创业板指 in GBK
  return status;
}

TEST(IndexStatusCodecTest, RoundTripsAndRefusesAnyOtherLength) {
  const IndexStatus cases[] = {IndexStatus{}, statusWith("", 0), statusWith("A", 812),
                               statusWith(std::string(IndexStatusEntry::kNameBytes - 1, 'N'), 1),
                               statusWith(std::string(IndexStatusEntry::kNameBytes, 'F'), 2)};  // no room for a NUL
  for (const IndexStatus& status : cases) {
    const std::vector<std::uint8_t> bytes = encodeIndexStatus(status);
    ASSERT_EQ(bytes.size(), kIndexStatusSize);
    EXPECT_EQ(decodeIndexStatus(bytes), status) << status.indexes[0].name;
    for (std::size_t size : {std::size_t{0}, IndexStatus::kIndexesOffset, kIndexStatusSize - 1})
      EXPECT_FALSE(decodeIndexStatus(ByteSpan(bytes).first(size))) << size;
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decodeIndexStatus(longer));
  }
  // A name longer than its field is cut to fit.
  const auto cut = decodeIndexStatus(encodeIndexStatus(statusWith(std::string(40, 'N'), 1)));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->indexes[0].name, std::string(IndexStatusEntry::kNameBytes, 'N'));
}

// The server brings a stored summary up to its clock by writing the fields over it: the
// bytes no field names stay as they were stored.
TEST(IndexStatusCodecTest, WritingOverStoredBytesKeepsTheUnnamedOnes) {
  std::vector<std::uint8_t> stored(kIndexStatusSize, 0x11);
  const std::size_t name = IndexStatus::kIndexesOffset + IndexStatusEntry::kNameOffset;
  stored[name] = 'A';
  stored[name + 1] = 0;  // "A", then stale bytes up to the field's end
  auto summary = decodeIndexStatus(stored);
  ASSERT_TRUE(summary);
  std::vector<std::uint8_t> written = stored;
  ASSERT_TRUE(encodeIndexStatusInto(*summary, written));
  EXPECT_EQ(written, stored);

  summary->rising = 5;
  summary->indexes[0].current = 3100.0f;
  ASSERT_TRUE(encodeIndexStatusInto(*summary, written));
  EXPECT_EQ(decodeIndexStatus(written), summary);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) changed += written[i] != stored[i];
  EXPECT_LE(changed, 8u) << "only the count and the value";

  std::vector<std::uint8_t> shorter(kIndexStatusSize - 1, 0x11);
  EXPECT_FALSE(encodeIndexStatusInto(*summary, shorter));
  EXPECT_EQ(shorter, std::vector<std::uint8_t>(kIndexStatusSize - 1, 0x11));
}

RankingRecord head(std::uint32_t id, std::string code, std::string name, int direction) {
  RankingRecord r;
  r.id = id;
  r.marketLetters = 0x4853;
  r.code = std::move(code);
  r.name = std::move(name);
  r.direction = direction;
  return r;
}

TEST(RankingRecordCodecTest, EachTypeRoundTripsTheFieldsOfItsLayout) {
  struct Case {
    int type;
    std::size_t size;
    RankingRecord record;
  };
  std::vector<Case> cases;
  RankingRecord run = head(0x600000, "600000", "\xC6\xD6\xB7\xA2", -1);
  run.days = 65535;
  run.priceThousandths = 12340;
  run.changeThousandths = -2250;
  cases.push_back({1, 60, run});
  RankingRecord change = head(0x1000002, "000002", std::string(RankingRecord::kNameBytes - 1, 'N'), 1);
  change.price = 10.5f;
  change.volume = 123456.0f;
  change.changePercent = -9.99f;
  cases.push_back({3, 62, change});
  RankingRecord price = head(0x600001, std::string(RankingRecord::kCodeBytes - 1, '9'), "", 1);
  price.price = 0.01f;
  cases.push_back({5, 54, price});
  RankingRecord volume = head(0x600002, "600002", "V", -1);
  volume.price = 3.0f;
  volume.volume = 1e9f;
  cases.push_back({7, 58, volume});
  RankingRecord amount = head(0x600003, "600003", "A", 1);
  amount.price = 4.0f;
  amount.amount = 2.5e10f;
  cases.push_back({9, 58, amount});
  RankingRecord ratio = head(0x600004, "600004", "R", -1);
  ratio.volumeRatio = 2.75f;
  ratio.price = 5.0f;
  cases.push_back({11, 58, ratio});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(rankingRecordSize(c.type), c.size);
    const std::vector<std::uint8_t> bytes = encodeRankingRecord(c.type, c.record);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(decodeRankingRecord(c.type, bytes), c.record);
    EXPECT_FALSE(decodeRankingRecord(c.type, ByteSpan(bytes).first(c.size - 1)));
    // A body is cut into whole records; its short tail is no record.
    std::vector<std::uint8_t> body = bytes;
    body.insert(body.end(), bytes.begin(), bytes.end() - 1);
    const auto records = decodeRankingRecords(c.type, body);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], c.record);
  }
  for (int type : {0, 2, 12}) {
    EXPECT_EQ(rankingRecordSize(type), 0u);
    EXPECT_TRUE(encodeRankingRecord(type, run).empty());
    EXPECT_TRUE(decodeRankingRecords(type, std::vector<std::uint8_t>(120)).empty());
  }
}

TEST(RankingRecordCodecTest, FieldsOutsideTheTypesLayoutAreNotWritten) {
  RankingRecord everything = head(0x600000, "600000", "X", 1);
  everything.days = 3;
  everything.price = everything.volume = everything.changePercent = everything.amount = everything.volumeRatio = 1.0f;
  const auto price = decodeRankingRecord(5, encodeRankingRecord(5, everything));
  ASSERT_TRUE(price);
  EXPECT_EQ(price->price, 1.0f);
  EXPECT_EQ(price->days, 0);
  EXPECT_EQ(price->volume, 0.0f);
  EXPECT_EQ(price->volumeRatio, 0.0f);
}

}  // namespace
}  // namespace ostrel
