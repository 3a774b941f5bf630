#pragma once
// One record of the binary ranking lists ("live.php?type=N"): the reference server writes
// them, the ranking window reads them, both through this one layout. Every record starts
// with the same head; the fields after it depend on the list's type, and so does the
// record's size. Little-endian, packed:
//
//   head      0 u32 id, 4 u16 market letters, 6 code (10 bytes), 16 GBK name (32 bytes),
//             both NUL-terminated
//   type 1    48 u16 days, 50 u32 price in thousandths, 54 i32 change in thousandths,
//             58 i16 direction                                          (60 bytes)
//   type 3    48 f32 price, 52 f32 volume, 56 f32 change percent, 60 i16 direction (62)
//   type 5    48 f32 price, 52 i16 direction                                        (54)
//   type 7    48 f32 price, 52 f32 volume, 56 i16 direction                         (58)
//   type 9    48 f32 price, 52 f32 amount, 56 i16 direction                         (58)
//   type 11   48 f32 volume ratio, 52 f32 price, 56 i16 direction                   (58)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"

namespace ostrel {

struct RankingRecord {
  static constexpr std::size_t kIdOffset = 0;
  static constexpr std::size_t kLettersOffset = 4;
  static constexpr std::size_t kCodeOffset = 6;
  static constexpr std::size_t kCodeBytes = 10;
  static constexpr std::size_t kNameOffset = 16;
  static constexpr std::size_t kNameBytes = 32;

  std::uint32_t id = 0;
  std::uint16_t marketLetters = 0;
  std::string code;  // at most 9 bytes are written, and 31 of the name, so a NUL follows each
  std::string name;  // GBK
  // Type 1 only.
  int days = 0;
  std::uint32_t priceThousandths = 0;
  std::int32_t changeThousandths = 0;
  // The other types, each the fields its layout has.
  float price = 0, volume = 0, changePercent = 0, amount = 0, volumeRatio = 0;
  int direction = 0;  // 1 the top list of the pair, -1 the bottom one

  bool operator==(const RankingRecord&) const = default;
};

// 1, 3, 5, 7, 9 and 11; 0 for any other type.
std::size_t rankingRecordSize(int type);

// The record in the type's layout; empty for an unknown type.
std::vector<std::uint8_t> encodeRankingRecord(int type, const RankingRecord& record);
// Nothing for an unknown type or bytes not of the type's size.
std::optional<RankingRecord> decodeRankingRecord(int type, ByteSpan bytes);
// A body cut into records of the type's size, in order; a short tail is dropped.
std::vector<RankingRecord> decodeRankingRecords(int type, ByteSpan body);

}  // namespace ostrel
