#pragma once
// groups.blk, byte for byte the payload of the REQ_BLOCKS reply (the client stores the
// download as it arrived), so the client's file, the reference server's answer and the
// demo market's writer share this one layout:
//
//   0         u32  begin
//   4         u32  end
//   8         i32  block count B
//   12        B block records of 44 bytes: i32 block id, 40-byte GBK name (NUL-terminated)
//   12 + 44B  i32  member count M
//   16 + 44B  M member records of 8 bytes: u32 stock id, i32 block id
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "market/StockId.h"
#include "platform/LittleEndian.h"

namespace ostrel {

struct BlockRecord {
  std::int32_t id = 0;  // low 24 bits 0: a heading over a group of blocks
  std::string name;     // GBK; at most 39 bytes are written, so a NUL always follows

  bool operator==(const BlockRecord&) const = default;
};

struct BlockMember {
  StockId stock = 0;
  std::int32_t block = 0;

  bool operator==(const BlockMember&) const = default;
};

struct BlockData {
  std::vector<BlockRecord> blocks;
  std::vector<BlockMember> members;

  bool operator==(const BlockData&) const = default;
};

inline bool isBlockHeading(std::int32_t blockId) { return (blockId & 0xFFFFFF) == 0; }

struct BlockFile {
  static constexpr std::size_t kBeginOffset = 0;
  static constexpr std::size_t kEndOffset = 4;
  static constexpr std::size_t kBlockCountOffset = 8;
  static constexpr std::size_t kBlocksOffset = 12;
  static constexpr std::size_t kBlockRecordSize = 44;
  static constexpr std::size_t kBlockNameOffset = 4;  // in a block record
  static constexpr std::size_t kBlockNameBytes = 40;
  static constexpr std::size_t kCountSize = 4;
  static constexpr std::size_t kMemberRecordSize = 8;

  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  BlockData data;

  bool operator==(const BlockFile&) const = default;
};

std::vector<std::uint8_t> encodeBlockFile(const BlockFile& file);
// The whole file: nothing when a count is negative, a record is cut short or anything
// follows the member records.
std::optional<BlockFile> decodeBlockFile(ByteSpan bytes);
// As the client reads it: nothing only when the range or the block count is short; the
// blocks end at a short block record, and the members at the end of the data.
std::optional<BlockFile> decodeBlockFilePrefix(ByteSpan bytes);

}  // namespace ostrel
