#pragma once
// The ex-rights events of all stocks in their two layouts, each written and read here
// only: pwr.dat, which the client keeps and the reference server serves from, and the
// REQ_EX_RIGHTS reply payload, which the server and the demo market's writer make and
// the client reads.
//
//   pwr.dat   0 u32 begin, 4 u32 end, 8 i32 stock count, then per stock: u32 stock id,
//             i32 event count, the ExRightsRecords
//   payload   0 u32 begin, 4 u32 end, then ExRightsRecords; each stock's events follow a
//             header record in place of an event: -1, the market letters at byte 4 and
//             the code as hexadecimal text from byte 6
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "market/Records.h"
#include "market/StockId.h"
#include "platform/LittleEndian.h"

namespace ostrel {

inline constexpr std::int32_t kExRightsHeaderMark = -1;
using ExRightsHeader = std::array<std::uint8_t, sizeof(ExRightsRecord)>;
ExRightsHeader exRightsHeaderOf(StockId id);
StockId stockOfExRightsHeader(ByteSpan record);

struct ExRightsStock {
  StockId id = 0;
  std::vector<ExRightsRecord> events;  // as stored, placeholders and order included
};

struct ExRightsFile {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::vector<ExRightsStock> stocks;  // in file order
};

std::vector<std::uint8_t> encodeExRightsFile(const ExRightsFile& file);
// The whole file: nothing when a count is negative, a block is cut short or anything
// follows the last block.
std::optional<ExRightsFile> decodeExRightsFile(ByteSpan bytes);
// As the client reads it: nothing only when the header is short; the stocks end at the
// first damaged block, and a block cut short keeps the events before the cut.
std::optional<ExRightsFile> decodeExRightsFilePrefix(ByteSpan bytes);

std::vector<std::uint8_t> encodeExRightsPayload(const ExRightsFile& file);
// Nothing when shorter than the range. Events before the first header belong to stock 0;
// a cut last record is left out.
std::optional<ExRightsFile> decodeExRightsPayload(ByteSpan bytes);

}  // namespace ostrel
