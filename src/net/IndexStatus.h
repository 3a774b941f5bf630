#pragma once
// The status-bar summary of the market, the payload of the REQ_INDEX_STATUS reply: the
// counts of rising, falling and unchanged stocks and four index records, 700 bytes with
// the begin and end prefix. The reference server keeps it as indexstatus.dat and brings
// it up to its clock, its demo market writes it, the main frame reads it; all three use
// this one layout:
//
//   0    u32  begin
//   4    u32  end
//   8    i32  rising, falling, unchanged
//   20   4 index records of 170 bytes; only these fields are used:
//        30 name (GBK, NUL-terminated, 32 bytes), 62 previous close (f32),
//        78 current value (f32), 86 amount in yuan (f32)
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/DataSource.h"
#include "platform/LittleEndian.h"

namespace ostrel {

inline constexpr std::size_t kIndexStatusSize = 700;
inline constexpr std::size_t kIndexStatusRecords = 4;

struct IndexStatusEntry {
  static constexpr std::size_t kSize = 170;
  static constexpr std::size_t kNameOffset = 30;
  static constexpr std::size_t kNameBytes = 32;
  static constexpr std::size_t kPreviousCloseOffset = 62;
  static constexpr std::size_t kCurrentOffset = 78;
  static constexpr std::size_t kAmountOffset = 86;

  std::string name;  // GBK; a NUL follows unless it fills the field, and more is cut off
  float previousClose = 0.0f;
  float current = 0.0f;
  float amount = 0.0f;  // yuan

  bool operator==(const IndexStatusEntry&) const = default;
};

struct IndexStatus {
  static constexpr std::size_t kBeginOffset = 0;
  static constexpr std::size_t kEndOffset = 4;
  static constexpr std::size_t kRisingOffset = 8;
  static constexpr std::size_t kFallingOffset = 12;
  static constexpr std::size_t kUnchangedOffset = 16;
  static constexpr std::size_t kIndexesOffset = 20;

  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  int rising = 0;
  int falling = 0;
  int unchanged = 0;
  std::array<IndexStatusEntry, kIndexStatusRecords> indexes;

  bool operator==(const IndexStatus&) const = default;
};

// kIndexStatusSize bytes; the bytes no field names are 0.
std::vector<std::uint8_t> encodeIndexStatus(const IndexStatus& status);
// Writes the fields over a summary of kIndexStatusSize bytes and leaves every other byte as
// it is, so that a summary decoded from bytes and written back over them leaves them
// unchanged. False, writing nothing, for bytes of any other length.
bool encodeIndexStatusInto(const IndexStatus& status, MutableByteSpan bytes);
// Nothing for any length other than kIndexStatusSize.
std::optional<IndexStatus> decodeIndexStatus(ByteSpan payload);

// One synchronous REQ_INDEX_STATUS exchange; nothing when it fails or the reply does not
// have the summary's length.
std::optional<IndexStatus> requestIndexStatus(DataSource& source);

}  // namespace ostrel
