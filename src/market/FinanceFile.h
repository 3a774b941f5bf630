#pragma once
// finance.fin, byte for byte the payload of the REQ_FINANCE reply, so the client's file,
// the reference server's answer and the demo market's writer share this one layout:
//
//   0   u32  begin
//   4   u32  end
//   8   u32  magic 0x223FD90C
//   12  u32  record size, 166
//   16  FinanceRecords to the end
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "market/FinanceRecord.h"
#include "platform/LittleEndian.h"

namespace ostrel {

struct FinanceFile {
  static constexpr std::uint32_t kMagic = 0x223FD90C;
  static constexpr std::size_t kBeginOffset = 0;
  static constexpr std::size_t kEndOffset = 4;
  static constexpr std::size_t kMagicOffset = 8;
  static constexpr std::size_t kRecordSizeOffset = 12;
  static constexpr std::size_t kRecordsOffset = 16;

  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::vector<FinanceRecord> records;  // in file order

  bool operator==(const FinanceFile&) const = default;
};

std::vector<std::uint8_t> encodeFinanceFile(const FinanceFile& file);
// The whole file: nothing when the header is short, its magic or record size is not the
// above, or the last record is cut short.
std::optional<FinanceFile> decodeFinanceFile(ByteSpan bytes);
// As the client reads it: a cut last record is left out.
std::optional<FinanceFile> decodeFinanceFilePrefix(ByteSpan bytes);

}  // namespace ostrel
